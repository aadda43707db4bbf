// What the host test loads into the host's page: the chat's real saving code.
export { save_file_from_url } from '../../src/conversation';
