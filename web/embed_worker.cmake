# Writes the worker's whole text (the module, then the worker's own script) as
# one JavaScript string, DOTPACK_WORKER, for the page to start from a Blob.
# Usage: cmake -DMODULE=dotpack.js -DWORKER=worker_main.js -DOUTPUT=worker.js -P embed_worker.cmake
file(READ ${MODULE} module)
file(READ ${WORKER} worker)
set(text "${module}\n${worker}")
# A template literal holds any text once its backslashes, backquotes and "${" are escaped.
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "`" "\\`" text "${text}")
string(REPLACE "\${" "\\\${" text "${text}")
file(WRITE ${OUTPUT} "// dotpack's worker, made by the build: the WebAssembly module and worker_main.js.\nself.DOTPACK_WORKER = `${text}`;\n")
