/* The reference pipeline the converter is measured against: libspng decodes
 * the PNG row by row, each row is reduced to one bit per pixel (set when any
 * colour sample, reduced to 8 bits, is not 0; alpha ignored; no gamma), and
 * the bit mask is formatted with a table of "0xHH, " texts into a large
 * buffer that reaches the file in a few large writes. The text has the
 * converter's layout, so both outputs must be byte-identical.
 * Usage: reference IN.png OUT.c */
#include <fcntl.h>
#include <spng.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kValuesPerLine = 32, kOutputBuffer = 1 << 22 };

static void Die(const char* what) {
  fprintf(stderr, "reference: %s\n", what);
  exit(1);
}

static unsigned BitsPerPixel(const struct spng_ihdr* h) {
  static const unsigned channels[7] = {1, 0, 3, 1, 2, 0, 4};
  return channels[h->color_type] * h->bit_depth;
}

/* Whether pixel x of a decoded row (SPNG_FMT_PNG: the file's own layout,
 * 16-bit samples in host order) is not black. */
static int PixelSet(const struct spng_ihdr* h, const uint8_t* row, uint32_t x, const uint8_t* palette) {
  const unsigned depth = h->bit_depth;
  if (depth < 8) {
    const unsigned sample = (row[x * depth / 8] >> (8 - depth - x * depth % 8)) & ((1U << depth) - 1);
    return h->color_type == SPNG_COLOR_TYPE_INDEXED ? palette[sample] : sample != 0;
  }
  if (h->color_type == SPNG_COLOR_TYPE_INDEXED) return palette[row[x]];
  const unsigned samples = h->color_type == SPNG_COLOR_TYPE_TRUECOLOR || h->color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? 3 : 1;
  const unsigned stride = BitsPerPixel(h) / 8;
  unsigned any = 0;
  for (unsigned k = 0; k < samples; ++k) {
    if (depth == 16) {
      uint16_t v;
      memcpy(&v, row + x * stride + 2 * k, 2);
      any |= v >> 8;
    } else {
      any |= row[x * stride + k];
    }
  }
  return any != 0;
}

/* One full (not interlaced) row into mask bits, with fast paths for the
 * common layouts. */
static void ReduceRow(const struct spng_ihdr* h, const uint8_t* row, uint8_t* bits, const uint8_t* byteTable,
                      const uint8_t* palette) {
  const uint32_t width = h->width;
  if (h->bit_depth == 1 && h->color_type == SPNG_COLOR_TYPE_GRAYSCALE) {
    memcpy(bits, row, (width + 7) / 8);
    return;
  }
  if (h->bit_depth == 1) { /* indexed: a table from packed byte to mask byte */
    for (uint32_t i = 0; i < (width + 7) / 8; ++i) bits[i] = byteTable[row[i]];
    if (width % 8) bits[width / 8] &= (uint8_t)(0xFF << (8 - width % 8));
    return;
  }
  if (h->bit_depth == 8 && h->color_type == SPNG_COLOR_TYPE_TRUECOLOR) {
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8, row += 24) {
      unsigned byte = 0;
      for (unsigned k = 0; k < 8; ++k) byte = byte << 1 | ((row[3 * k] | row[3 * k + 1] | row[3 * k + 2]) != 0);
      *bits++ = (uint8_t)byte;
    }
    if (x < width) {
      unsigned byte = 0, k = 0;
      for (; x < width; ++x, ++k, row += 3) byte = byte << 1 | ((row[0] | row[1] | row[2]) != 0);
      *bits = (uint8_t)(byte << (8 - k));
    }
    return;
  }
  if (h->bit_depth == 16 && h->color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) {
    for (uint32_t x = 0; x < width; x += 8) {
      unsigned byte = 0, k = 0;
      for (; k < 8 && x + k < width; ++k, row += 8) {
        uint16_t r, g, b;
        memcpy(&r, row, 2);
        memcpy(&g, row + 2, 2);
        memcpy(&b, row + 4, 2);
        byte = byte << 1 | (((r | g | b) >> 8) != 0);
      }
      *bits++ = (uint8_t)(byte << (8 - k));
    }
    return;
  }
  for (uint32_t x = 0; x < width; ++x)
    if (PixelSet(h, row, x, palette)) bits[x / 8] |= (uint8_t)(0x80 >> x % 8);
}

struct Output {
  int fd;
  char* buffer;
  size_t used;
};

static void Flush(struct Output* out) {
  size_t done = 0;
  while (done < out->used) {
    const ssize_t n = write(out->fd, out->buffer + done, out->used - done);
    if (n <= 0) Die("write failed");
    done += (size_t)n;
  }
  out->used = 0;
}

static void Put(struct Output* out, const char* text, size_t length) {
  if (out->used + length > kOutputBuffer) Flush(out);
  memcpy(out->buffer + out->used, text, length);
  out->used += length;
}

int main(int argc, char** argv) {
  if (argc != 3) Die("usage: reference IN.png OUT.c");
  FILE* input = fopen(argv[1], "rb");
  if (!input) Die("cannot open input");
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
  spng_set_png_file(ctx, input);
  struct spng_ihdr h;
  if (spng_get_ihdr(ctx, &h)) Die("bad header");

  uint8_t palette[256] = {0};
  if (h.color_type == SPNG_COLOR_TYPE_INDEXED) {
    struct spng_plte plte;
    if (spng_get_plte(ctx, &plte)) Die("no palette");
    for (uint32_t i = 0; i < plte.n_entries; ++i)
      palette[i] = (plte.entries[i].red | plte.entries[i].green | plte.entries[i].blue) != 0;
  }
  uint8_t byteTable[256];
  for (unsigned v = 0; v < 256; ++v) {
    unsigned byte = 0;
    for (unsigned k = 0; k < 8; ++k) byte = byte << 1 | palette[(v >> (7 - k)) & 1];
    byteTable[v] = (uint8_t)byte;
  }

  const size_t stride = ((size_t)h.width + 7) / 8;
  const size_t rowBytes = ((size_t)h.width * BitsPerPixel(&h) + 7) / 8;
  uint8_t* mask = calloc(stride * h.height, 1);
  uint8_t* row = malloc(rowBytes);
  if (!mask || !row) Die("out of memory");
  if (spng_decode_image(ctx, NULL, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE)) Die("cannot decode");

  /* Adam7 pass origins and steps, for placing an interlaced row's pixels. */
  static const uint32_t x0[7] = {0, 4, 0, 2, 0, 1, 0}, dx[7] = {8, 8, 4, 4, 2, 2, 1};
  for (;;) {
    struct spng_row_info info;
    if (spng_get_row_info(ctx, &info)) break;
    const int error = spng_decode_row(ctx, row, rowBytes);
    if (error != 0 && error != SPNG_EOI) Die(spng_strerror(error));
    uint8_t* bits = mask + (size_t)info.row_num * stride;
    if (!h.interlace_method) {
      ReduceRow(&h, row, bits, byteTable, palette);
    } else {
      for (uint32_t x = x0[info.pass]; x < h.width; x += dx[info.pass])
        if (PixelSet(&h, row, x, palette)) bits[x / 8] |= (uint8_t)(0x80 >> x % 8);
    }
    if (error == SPNG_EOI) break;
  }
  spng_ctx_free(ctx);
  fclose(input);
  free(row);

  /* The array is named after the input file, without its extension. */
  const char* base = strrchr(argv[1], '/');
  base = base ? base + 1 : argv[1];
  const char* dot = strrchr(base, '.');
  const int nameLength = dot ? (int)(dot - base) : (int)strlen(base);

  struct Output out = {open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666), malloc(kOutputBuffer), 0};
  if (out.fd < 0 || !out.buffer) Die("cannot create output");
  char line[512];
  int n = snprintf(line, sizeof line, "// size: %ux%u\r\nunsigned char %.*s[%llu] = {\r\n", h.width, h.height,
                   nameLength, base, (unsigned long long)stride * h.height);
  Put(&out, line, (size_t)n);

  char texts[256][6];
  static const char digits[] = "0123456789ABCDEF";
  for (unsigned v = 0; v < 256; ++v) memcpy(texts[v], (char[6]){'0', 'x', digits[v >> 4], digits[v & 15], ',', ' '}, 6);
  const size_t longestRow = stride * 6 + (stride / kValuesPerLine + 1) * 2 + 2;
  for (uint32_t y = 0; y < h.height; ++y) {
    if (out.used + longestRow > kOutputBuffer) Flush(&out);
    char* p = out.buffer + out.used;
    const uint8_t* bits = mask + (size_t)y * stride;
    for (size_t i = 0; i < stride; ++i) {
      memcpy(p, texts[bits[i]], 6);
      p += 6;
      if ((i + 1) % kValuesPerLine == 0) {
        p[-1] = '\r';
        *p++ = '\n';
      }
    }
    *p++ = '\r';
    *p++ = '\n';
    out.used = (size_t)(p - out.buffer);
  }
  Put(&out, "};\r\n", 4);
  Flush(&out);
  if (close(out.fd) != 0) Die("close failed");
  free(out.buffer);
  free(mask);
  return 0;
}
