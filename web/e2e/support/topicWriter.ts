// Another device of a workspace member: a bare socket that writes texts into topics, one ack at a
// time, so the browser under test finds them already stored.
import { randomUUID } from 'node:crypto';
import WebSocket from 'ws';

export type SocketUser = { user_id: string; token: string };

export async function write_in_topics(origin: string, who: SocketUser, workspaceId: string, texts: Array<{ topicId: string; text: string }>): Promise<void> {
  const socket = new WebSocket(`${origin.replace(/^http/, 'ws')}/ws?cv=4.2.18`);
  const frame = (type: string, payload: object) => JSON.stringify({ v: 1, type, id: randomUUID(), ts: Date.now(), payload });
  const queue = [...texts];
  const send_next = () => {
    const next = queue.shift()!;
    const body = JSON.stringify({ content_type: 'text', v: 1, body: next.text, reply_to: null, attachments: [] });
    socket.send(frame('workspace.msg.send', { workspace_id: workspaceId, topic_id: next.topicId, body }));
  };
  await new Promise<void>((done, fail) => {
    socket.on('error', fail);
    socket.on('message', (data) => {
      const received = JSON.parse(String(data)) as { type: string };
      if (received.type === 'auth.challenge') socket.send(frame('auth.response', { user_id: who.user_id, access_token: who.token }));
      if (received.type === 'sys.error') fail(new Error(String(data)));
      if (received.type === 'auth.ok' || received.type === 'workspace.msg.ack') {
        if (queue.length > 0) send_next();
        else done();
      }
    });
  });
  socket.close(1000, 'client_disconnect');
}
