window.chatHero = 1;
console.log("hero");
