// The page: gathers the options into dotpack's own command line, hands it and
// the picture to the worker, and shows what dotpack wrote.
'use strict';

const $ = (id) => document.getElementById(id);
const worker = new Worker(URL.createObjectURL(new Blob([self.DOTPACK_WORKER], {type: 'text/javascript'})));
const state = {picture: null, pending: null, running: false, nextId: 1, waiting: new Map(), result: null};

// The picture as dotpack's input: PNG and BMP files as their bytes, for its own
// readers; anything else decoded by the browser into RGBA.
// `throughBrowser` sends any picture through the browser's decoder.
async function inputOf(file, throughBrowser) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const name = (file.name || 'pasted.png').replace(/[\/\\]/g, '_').replace(/^-/, '_');
  const png = bytes.length >= 8 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47;
  const bmp = bytes.length >= 2 && bytes[0] === 0x42 && bytes[1] === 0x4d;
  if ((png || bmp) && !throughBrowser) return {name, bytes};
  const bitmap = await createImageBitmap(file, {premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d');
  context.drawImage(bitmap, 0, 0);
  const rgba = new Uint8Array(context.getImageData(0, 0, bitmap.width, bitmap.height).data.buffer);
  return {name, width: bitmap.width, height: bitmap.height, rgba};
}

// dotpack's options as the form sets them, in the order of its help.
function optionArguments() {
  const words = [];
  const value = (id) => $(id).value.trim();
  const add = (option, id, unless) => { const v = value(id); if (v !== '' && v !== unless) words.push(`--${option}=${v}`); };
  if ($('use-threshold').checked) words.push(`--threshold=${value('threshold')}`);
  add('dither', 'dither');
  const alpha = value('alpha');
  if (alpha === 'mask') words.push('--alpha-mask');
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
  const add = (option, id) => { const v = $(id).value.trim(); if (v !== '') words.push(`--${option}=${v}`); };
  add('for', 'for');
  add('layout', 'layout');
  add('bit-order', 'bit-order');
  add('format', 'format');
  add('storage', 'storage');
  add('name', 'name');
  if ($('header').checked) words.push('--header');
  if ($('c89').checked) words.push('--c89');
  return words;
}

const shellWord = (word) => (/^[\w@%+=:,.\/-]+$/.test(word) ? word : `'${word.replace(/'/g, `'\\''`)}'`);

// The same conversion as a firmware build's CMake call.
function cmakeCall(name) {
  const parts = [`dotsmith_add_bitmap(firmware IMAGE ${name}`];
  for (const word of [...optionArguments(), ...outputArguments()]) {
    const [option, v] = word.replace(/^--/, '').split('=');
    const key = option.toUpperCase().replace(/-/g, '_');
    parts.push(v === undefined ? key : `${key} ${v}`);
  }
  return parts.join(' ') + ')';
}

function run(runs) {
  const id = state.nextId++;
  return new Promise((resolve, reject) => {
    state.waiting.set(id, {resolve, reject});
    worker.postMessage({id, runs});
  });
}

worker.onmessage = (event) => {
  const {id, results, failure} = event.data;
  const waiting = state.waiting.get(id);
  if (!waiting) return;
  state.waiting.delete(id);
  if (failure) waiting.reject(new Error(failure)); else waiting.resolve(results);
};

// The preview first (a PBM of the same pixels), then the files: the display
// updates before the text does. One conversion at a time; the latest wins.
async function convert() {
  if (!state.picture) return;
  if (state.running) { state.pending = true; return; }
  state.running = true;
  state.pending = false;
  const started = performance.now();
  const input = state.picture;
  const options = optionArguments();
  const preview = [...options, '--format=pbm', '--quiet', '-o', 'preview.pbm', input.name];
  const words = [...options, ...outputArguments(), input.name];
  try {
    const [previewResult] = await run([{arguments: preview, inputs: [input]}]);
    showPreview(previewResult);
    const previewMs = performance.now() - started;
    const [result] = await run([{arguments: words, inputs: [input]}]);
    showResult(words, result);
    $('timing').textContent = `preview ${previewMs.toFixed(1)} ms, files ${(performance.now() - started).toFixed(1)} ms`;
    document.body.dataset.conversions = String(Number(document.body.dataset.conversions || 0) + 1);
  } catch (failure) {
    $('message').textContent = String(failure);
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

const schemes = {white: ['#000000', '#ffffff'], blue: ['#000000', '#3fa9ff'], paper: ['#ffffff', '#000000']};

function showPreview(result) {
  const file = result.files.find((f) => f.name === 'preview.pbm');
  state.previewPicture = file ? parsePbm(file.bytes) : null;
  if (result.status !== 0) $('message').textContent = result.stderr;
  drawPreview();
  if (self.dotpackPage.onPreview) self.dotpackPage.onPreview();
}

function drawPreview() {
  const canvas = $('preview');
  const picture = state.previewPicture;
  if (!picture) { canvas.width = 0; canvas.height = 0; return; }
  const zoom = Number($('zoom').value);
  const [off, on] = schemes[$('colours').value];
  canvas.width = picture.width * zoom;
  canvas.height = picture.height * zoom;
  const context = canvas.getContext('2d');
  context.fillStyle = off;
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.fillStyle = on;
  const stride = Math.ceil(picture.width / 8);
  for (let y = 0; y < picture.height; ++y) {
    for (let x = 0; x < picture.width; ++x) {
      if (picture.bits[y * stride + (x >> 3)] & (0x80 >> (x & 7))) context.fillRect(x * zoom, y * zoom, zoom, zoom);
    }
  }
  if ($('grid').checked && zoom >= 4) {
    context.strokeStyle = 'rgba(128,128,128,0.5)';
    context.lineWidth = 1;
    context.beginPath();
    for (let x = 0; x <= picture.width; ++x) { context.moveTo(x * zoom + 0.5, 0); context.lineTo(x * zoom + 0.5, canvas.height); }
    for (let y = 0; y <= picture.height; ++y) { context.moveTo(0, y * zoom + 0.5); context.lineTo(canvas.width, y * zoom + 0.5); }
    context.stroke();
  }
}

function showResult(words, result) {
  state.result = result;
  $('message').textContent = result.stderr;
  $('command').textContent = ['dotpack', ...words].map(shellWord).join(' ');
  $('cmake').textContent = cmakeCall(state.picture.name);
  const downloads = $('downloads');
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
  $('text').textContent = text.join('\n');
}

async function open(file, throughBrowser) {
  try {
    state.picture = await inputOf(file, throughBrowser);
    $('picture-name').textContent = state.picture.width
      ? `${state.picture.name}: ${state.picture.width} x ${state.picture.height}, decoded by the browser`
      : `${state.picture.name}: ${state.picture.bytes.length} bytes, read by dotpack`;
    $('message').textContent = '';
    convert();
  } catch (failure) {
    $('message').textContent = `dotpack: ${file.name}: the browser cannot read this picture; try a PNG, BMP, JPEG, GIF or WebP file`;
  }
}

$('file').addEventListener('change', () => { if ($('file').files[0]) open($('file').files[0]); });
const drop = $('drop');
drop.addEventListener('dragover', (event) => { event.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  if (event.dataTransfer.files[0]) open(event.dataTransfer.files[0]);
});
document.addEventListener('paste', (event) => {
  const item = [...event.clipboardData.items].find((i) => i.kind === 'file');
  if (item) open(item.getAsFile());
});
$('threshold').addEventListener('input', () => {
  $('threshold-value').textContent = $('threshold').value;
  $('use-threshold').checked = true;
});
$('options').addEventListener('input', convert);
$('options').addEventListener('change', convert);
for (const id of ['zoom', 'grid', 'colours']) $(id).addEventListener('change', drawPreview);
$('for').addEventListener('change', () => {
  if ($('for').value === 'gxepd2') { $('colours').value = 'paper'; drawPreview(); }
});
$('copy').addEventListener('click', () => navigator.clipboard.writeText($('text').textContent));
// For the tests and for scripts: open a picture given as bytes.
self.dotpackPage = {
  open: (name, bytes, throughBrowser) => open(new File([bytes], name), throughBrowser),
  idle: () => !state.running && !state.pending,
  state,
  onPreview: null,  // called each time the preview is drawn anew
};
