// Another device of a user, for tests that need a message to arrive from outside the page under
// test: a bare socket that logs in, sends one direct message and leaves once the service took it.
import { randomUUID } from 'node:crypto';
import WebSocket from 'ws';

export type SocketUser = { user_id: string; token: string };

export async function send_direct_message(serviceOrigin: string, from: SocketUser, to: SocketUser, text: string): Promise<void> {
  const socket = new WebSocket(`${serviceOrigin.replace(/^http/, 'ws')}/ws?cv=4.2.18`);
  const frame = (type: string, payload: object) => JSON.stringify({ v: 1, type, id: randomUUID(), ts: Date.now(), payload });
  await new Promise<void>((done, fail) => {
    socket.on('error', fail);
    socket.on('message', (data) => {
      const received = JSON.parse(String(data)) as { type: string };
      if (received.type === 'auth.challenge') socket.send(frame('auth.response', { user_id: from.user_id, access_token: from.token }));
      if (received.type === 'auth.ok') {
        const body = JSON.stringify({ content_type: 'text', v: 1, body: text, reply_to: null, attachments: [] });
        socket.send(frame('msg.send', { to: to.user_id, body }));
      }
      if (received.type === 'msg.ack') done();
    });
  });
  socket.close(1000, 'client_disconnect');
}
