// Public face of the messaging core.
export * from './catalogue';
export * from './envelope';
export * from './sodium';
export * from './types';
export * from './db';
export * from './conversation';
export * from './messageStore';
export * from './ordering';
export * from './chatState';
export * from './ChatProvider';
