// The page's worker: every conversion runs here, never on the page's thread.
// Messages in: {id, runs: [{arguments, inputs}]}; out: {id, results} or {id, failure}.
'use strict';
const dotpackReady = createDotpack();
self.onmessage = async (event) => {
  const {id, runs} = event.data;
  try {
    const dotpack = await dotpackReady;
    const results = runs.map((run) => {
      const started = performance.now();
      const result = dotpack.convert(run.arguments, run.inputs);
      return {
        status: result.status,
        stdout: result.stdout,
        stderr: result.stderr,
        files: result.files.map((file) => ({name: file.name, bytes: file.bytes})),
        milliseconds: performance.now() - started,
      };
    });
    self.postMessage({id, results});
  } catch (failure) {
    self.postMessage({id, failure: String(failure)});
  }
};
self.postMessage({ready: true});
