// The page: gathers the options into dotpack's own command line, hands it and
// the pictures to the worker, and shows what dotpack wrote.
'use strict';

const $ = (id) => document.getElementById(id);
const worker = new Worker(URL.createObjectURL(new Blob([self.DOTPACK_WORKER], {type: 'text/javascript'})));
const state = {pictures: [], pending: false, running: false, nextId: 1, waiting: new Map(), result: null};

const isPng = (b) => b.length >= 8 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47;
const isBmp = (b) => b.length >= 2 && b[0] === 0x42 && b[1] === 0x4d;

function rgbaOf(image, width, height) {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  return new Uint8Array(context.getImageData(0, 0, width, height).data.buffer);
}

// Every frame the browser decodes, where it can tell them apart (an animated
// GIF or WebP); else the one picture.
async function browserFrames(file, bytes) {
  if (self.ImageDecoder && file.type && (await ImageDecoder.isTypeSupported(file.type))) {
    const decoder = new ImageDecoder({data: bytes, type: file.type, premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
    await decoder.tracks.ready;
    const count = decoder.tracks.selectedTrack.frameCount;
    const frames = [];
    let width = 0, height = 0;
    for (let index = 0; index < count; ++index) {
      const {image} = await decoder.decode({frameIndex: index});
      width = image.displayWidth;
      height = image.displayHeight;
      const delayMs = image.duration === null ? undefined : Math.round(image.duration / 1000);
      frames.push({rgba: rgbaOf(image, width, height), delayMs: count > 1 ? delayMs : undefined});
      image.close();
    }
    decoder.close();
    return {width, height, frames};
  }
  const bitmap = await createImageBitmap(file, {premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
  return {width: bitmap.width, height: bitmap.height, frames: [{rgba: rgbaOf(bitmap, bitmap.width, bitmap.height)}]};
}

// A picture as dotpack's input: PNG and BMP files as their bytes, for its own
// readers; anything else decoded by the browser into RGBA. `throughBrowser`
// sends any picture through the browser's decoder.
async function inputOf(file, name, throughBrowser) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if ((isPng(bytes) || isBmp(bytes)) && !throughBrowser) return {name, bytes};
  return {name, ...(await browserFrames(file, bytes))};
}

// File names as dotpack sees them: one folder, none twice, none an option.
function inputNames(files) {
  const names = [];
  for (const file of files) {
    const base = (file.name || 'pasted.png').replace(/[\/\\]/g, '_').replace(/^-/, '_');
    let name = base;
    for (let n = 2; names.includes(name); ++n) name = base.replace(/(\.[^.]*)?$/, `-${n}$1`);
    names.push(name);
  }
  return names;
}

const value = (id) => $(id).value.trim();

// dotpack's options for the pixels, as the form sets them, in the order of its help.
function pixelArguments() {
  const words = [];
  const add = (option, id, unless) => { const v = value(id); if (v !== '' && v !== unless) words.push(`--${option}=${v}`); };
  if ($('use-threshold').checked) words.push(`--threshold=${value('threshold')}`);
  add('dither', 'dither');
  const alpha = value('alpha');
  if (alpha === 'mask') words.push(value('mask-level') === '128' ? '--alpha-mask' : `--alpha-mask=${value('mask-level')}`);
  else if (alpha !== '') words.push(`--alpha-over=${alpha}`);
  if ($('invert').checked) words.push('--invert');
  add('size', 'size');
  if (value('size') !== '') {
    add('fit', 'fit', 'contain');
    add('align', 'align', 'center');
    add('background', 'background', 'black');
  }
  add('rotate', 'rotate');
  add('flip', 'flip');
  return words;
}

function outputArguments() {
  const words = [];
  const add = (option, id) => { const v = value(id); if (v !== '') words.push(`--${option}=${v}`); };
  add('for', 'for');
  add('layout', 'layout');
  add('bit-order', 'bit-order');
  add('format', 'format');
  add('storage', 'storage');
  add('name', 'name');
  for (const [option, id] of [['header', 'header'], ['c89', 'c89'], ['frames', 'frames'], ['preview', 'terminal'], ['quiet', 'quiet']]) {
    if ($(id).checked) words.push(`--${option}`);
  }
  add('output', 'output');
  return words;
}

const shellWord = (word) => (/^[\w@%+=:,.\/-]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`);

// The same conversion as a firmware build's CMake call; the build tree names its files.
function cmakeCall(names) {
  const images = names.length > 1 ? `IMAGES ${names.join(' ')}` : `IMAGE ${names[0]}`;
  const parts = [`dotsmith_add_bitmap(firmware ${images}`];
  for (const word of [...pixelArguments(), ...outputArguments()]) {
    const [option, v] = word.replace(/^--/, '').split('=');
    if (option === 'output') continue;
    const key = option.toUpperCase().replace(/-/g, '_');
    parts.push(v === undefined ? key : `${key} ${v}`);
  }
  return parts.join(' ') + ')';
}

function post(message) {
  const id = state.nextId++;
  return new Promise((resolve, reject) => {
    state.waiting.set(id, {resolve, reject});
    worker.postMessage({id, ...message});
  });
}

worker.onmessage = (event) => {
  const {id, results, placeFailure, failure} = event.data;
  const waiting = state.waiting.get(id);
  if (!waiting) return;
  state.waiting.delete(id);
  if (failure) waiting.reject(new Error(failure));
  else if (placeFailure) waiting.reject(new Error(placeFailure.trimEnd()));
  else waiting.resolve(results);
};

const run = (words) => post({runs: [words]}).then((results) => results[0]);

// The preview first (a PBM of the same pixels), then the files: the display
// updates before the text does. One conversion at a time; the latest wins.
async function convert() {
  if (state.pictures.length === 0) return;
  if (state.running) { state.pending = true; return; }
  state.running = true;
  state.pending = false;
  const started = performance.now();
  const names = state.pictures.map((picture) => picture.name);
  const shown = names[Math.min(Number($('preview-picture').value || 0), names.length - 1)];
  const pixels = pixelArguments();
  const words = [...pixels, ...outputArguments(), ...names];
  try {
    showPreview(await run([...pixels, '--format=pbm', '--quiet', '-o', 'preview.pbm', shown]));
    const previewMs = performance.now() - started;
    showResult(words, names, await run(words));
    $('timing').textContent = `preview ${previewMs.toFixed(1)} ms, files ${(performance.now() - started).toFixed(1)} ms`;
    document.body.dataset.conversions = String(Number(document.body.dataset.conversions || 0) + 1);
  } catch (failure) {
    $('message').textContent = failure.message;
  } finally {
    state.running = false;
    if (state.pending) convert();
  }
}

// P4: "P4", width, height, one bit a pixel, rows padded to whole bytes.
function parsePbm(bytes) {
  const text = new TextDecoder('latin1').decode(bytes.subarray(0, Math.min(bytes.length, 64)));
  const header = /^P4\s+(?:#[^\n]*\n\s*)*(\d+)\s+(\d+)\s/.exec(text);
  if (!header) return null;
  return {width: Number(header[1]), height: Number(header[2]), bits: bytes.subarray(header[0].length)};
}

const schemes = {white: [[0, 0, 0], [255, 255, 255]], blue: [[0, 0, 0], [63, 169, 255]], paper: [[255, 255, 255], [0, 0, 0]]};

function showPreview(result) {
  const file = result.files.find((f) => f.name === 'preview.pbm');
  state.previewPicture = file ? parsePbm(file.bytes) : null;
  if (result.status !== 0) $('message').textContent = result.stderr;
  drawPreview();
  if (self.dotpackPage.onPreview) self.dotpackPage.onPreview();
}

// The display's pixels, each a zoom x zoom square, written whole: one putImageData, not a call a pixel.
function drawPreview() {
  const canvas = $('preview');
  const picture = state.previewPicture;
  if (!picture) { canvas.width = 0; canvas.height = 0; return; }
  const zoom = Number($('zoom').value);
  const [off, on] = schemes[$('colours').value];
  const grid = $('grid').checked && zoom >= 4;
  const width = picture.width * zoom;
  const height = picture.height * zoom;
  canvas.width = width;
  canvas.height = height;
  if (width === 0 || height === 0) return;
  const image = new ImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);
  const little = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
  const word = ([r, g, b]) => (little ? ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0 : ((r << 24) | (g << 16) | (b << 8) | 255) >>> 0);
  const colours = [word(off), word(on)];
  const lines = word([128, 128, 128]);
  const stride = Math.ceil(picture.width / 8);
  const row = new Uint32Array(width);
  for (let y = 0; y < picture.height; ++y) {
    for (let x = 0; x < picture.width; ++x) {
      const colour = colours[(picture.bits[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1];
      row.fill(colour, x * zoom, x * zoom + zoom);
      if (grid) row[x * zoom] = lines;
    }
    for (let k = 0; k < zoom; ++k) {
      if (grid && k === 0) pixels.fill(lines, y * zoom * width, (y * zoom + 1) * width);
      else pixels.set(row, (y * zoom + k) * width);
    }
  }
  canvas.getContext('2d').putImageData(image, 0, 0);
}

function showResult(words, names, result) {
  state.result = result;
  $('message').textContent = result.stderr;
  $('command').textContent = ['dotpack', ...words].map(shellWord).join(' ');
  $('cmake').textContent = cmakeCall(names);
  const downloads = $('downloads');
  for (const link of downloads.querySelectorAll('a')) URL.revokeObjectURL(link.href);
  downloads.replaceChildren();
  for (const file of result.files) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([file.bytes]));
    link.download = file.name.split('/').pop();
    link.textContent = file.name;
    downloads.append(link);
  }
  const text = result.files.map((file) => {
    const printable = !/\.(bin|pbm)$/.test(file.name);
    return printable ? new TextDecoder().decode(file.bytes) : `(${file.name}: ${file.bytes.length} bytes; download it)`;
  });
  // What dotpack drew on the terminal (--preview), or wrote to standard output (-o -).
  if (result.stdout.length > 0) text.push(new TextDecoder().decode(result.stdout));
  $('text').textContent = text.join('\n');
}

async function open(files, throughBrowser) {
  files = [...files];
  if (files.length === 0) return;
  const names = inputNames(files);
  const pictures = [];
  for (const [index, file] of files.entries()) {
    try {
      pictures.push(await inputOf(file, names[index], throughBrowser));
    } catch (failure) {
      $('message').textContent = `dotpack: ${names[index]}: the browser cannot read this picture; try a PNG, BMP, JPEG, GIF or WebP file`;
      return;
    }
  }
  try {
    await post({place: pictures});
  } catch (failure) {
    $('message').textContent = failure.message;
    return;
  }
  state.pictures = pictures;
  $('picture-name').textContent = pictures.map((picture) => (picture.frames
    ? `${picture.name}: ${picture.width} x ${picture.height}${picture.frames.length > 1 ? `, ${picture.frames.length} frames` : ''}, decoded by the browser`
    : `${picture.name}: ${picture.bytes.length} bytes, read by dotpack`)).join('\n');
  const choice = $('preview-picture');
  choice.replaceChildren(...names.map((name, index) => new Option(name, String(index))));
  $('preview-picture-label').hidden = names.length < 2;
  $('message').textContent = '';
  convert();
}

$('file').addEventListener('change', () => open($('file').files));
const drop = $('drop');
drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  open(event.dataTransfer.files);
});
document.addEventListener('paste', (event) => {
  const files = [...event.clipboardData.items].filter((i) => i.kind === 'file').map((i) => i.getAsFile());
  if (files.length > 0) open(files);
});
$('threshold').addEventListener('input', () => {
  $('threshold-value').textContent = $('threshold').value;
  $('use-threshold').checked = true;
});
const showMaskLevel = () => { $('mask-level-label').hidden = $('alpha').value !== 'mask'; };
$('alpha').addEventListener('change', showMaskLevel);
$('options').addEventListener('input', convert);
$('options').addEventListener('change', convert);
$('options').addEventListener('reset', () => setTimeout(showMaskLevel));
$('preview-picture').addEventListener('change', convert);
for (const id of ['zoom', 'grid', 'colours']) $(id).addEventListener('change', drawPreview);
$('for').addEventListener('change', () => {
  if ($('for').value === 'gxepd2') { $('colours').value = 'paper'; drawPreview(); }
});
$('copy').addEventListener('click', () => navigator.clipboard.writeText($('text').textContent));
run(['--version']).then((result) => { $('version').textContent = new TextDecoder().decode(result.stdout).split('\n')[0]; });
// For the tests and for scripts: open pictures given as bytes.
self.dotpackPage = {
  open: (pictures, throughBrowser) => open(pictures.map(([name, bytes, type]) => new File([bytes], name, {type: type || ''})), throughBrowser),
  idle: () => !state.running && !state.pending,
  state,
  worker,
  onPreview: null,  // called each time the preview is drawn anew
};
