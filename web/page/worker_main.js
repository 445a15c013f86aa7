// The page's worker: every conversion runs here, never on the page's thread.
// Messages in: {id, place: inputs} keeps the pictures for the runs to come;
// {id, runs: [arguments]} converts. Out: {id, results} or {id, failure}.
'use strict';
const dotpackReady = createDotpack();
let placed = [];

self.onmessage = async (event) => {
  const {id, place, runs} = event.data;
  try {
    const dotpack = await dotpackReady;
    if (place) {
      placed = place;
      const failure = dotpack.place(placed);
      self.postMessage({id, results: [], placeFailure: failure});
      return;
    }
    const results = runs.map((words) => {
      const started = performance.now();
      const result = dotpack.convert(words);
      // A run that wrote over a picture: the next one reads the picture as opened.
      if (result.inputsChanged) dotpack.place(placed);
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
