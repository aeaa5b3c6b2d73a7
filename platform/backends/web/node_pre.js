// Under node the programs read the host's files directly: node's own fetch
// would make emscripten try to fetch the wasm file by URL instead of reading it.
if (typeof process == 'object' && process.versions && process.versions.node) delete globalThis.fetch;
