// Entry of the lazily loaded libsodium chunk; the bundler names the chunk after this file.
import sodium from 'libsodium-wrappers';

export default sodium;
