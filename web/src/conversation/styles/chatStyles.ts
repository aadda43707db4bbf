// The chat's shared tokens and animations, which the chat's own style sheets use. Every module
// that draws the chat's pieces imports this, so they arrive with whichever of them loads first.
import './chatTokens.css';
import './chatAnimations.css';
