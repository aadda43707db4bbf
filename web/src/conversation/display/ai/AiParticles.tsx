import { useEffect, useRef } from 'react';
import { prefers_reduced_motion } from './reducedMotion';

type Particle = { x: number; y: number; r: number; speed: number; alpha: number };

const COUNT = 15;
const MAX_ALPHA = 0.253;

/** A faint field of rising dots behind the latest AI reply, in the theme's accent colour. */
export function AiParticles() {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const canvas = canvasRef.current;
    const context = canvas?.getContext('2d');
    if (!canvas || !context || prefers_reduced_motion()) return undefined;
    const particles: Particle[] = Array.from({ length: COUNT }, () => ({
      x: Math.random(),
      y: Math.random(),
      r: 0.8 + Math.random() * 1.6,
      speed: 0.0006 + Math.random() * 0.0012,
      alpha: Math.random() * MAX_ALPHA,
    }));
    let colour = '#888';
    let frame = 0;
    let handle = 0;
    const draw = () => {
      if (frame % 30 === 0) colour = getComputedStyle(canvas).getPropertyValue('--accent').trim() || colour;
      frame += 1;
      const { clientWidth: width, clientHeight: height } = canvas;
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      context.clearRect(0, 0, width, height);
      context.fillStyle = colour;
      for (const p of particles) {
        p.y -= p.speed;
        if (p.y < 0) p.y = 1;
        context.globalAlpha = p.alpha;
        context.beginPath();
        context.arc(p.x * width, p.y * height, p.r, 0, Math.PI * 2);
        context.fill();
      }
      handle = requestAnimationFrame(draw);
    };
    handle = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(handle);
  }, []);
  return <canvas ref={canvasRef} className="bubble__ai-particles" aria-hidden="true" />;
}
