// The page's inputs: a picture the browser decoded under that name, or else a
// file of the in-memory file system (PNG and BMP), told by its content, whose
// rows are kept for the next conversion of the same file.
#include "dotpack/open_picture.h"

#include "dotpack/open_by_content.h"
#include "web/decoded_pictures.h"
#include "web/remembered_rows.h"

namespace dotpack {

std::unique_ptr<PictureSource> OpenPicture(const platform::NativeString& input) {
  if (auto decoded = web::BrowserPictures().Open(input)) return decoded;
  return web::PageRows().Wrap(input, OpenPictureByContent(input));
}

std::unique_ptr<FrameSequence> OpenFrames(const platform::NativeString& input) {
  if (auto decoded = web::BrowserPictures().OpenFrames(input)) return decoded;
  return OpenFramesByContent(input);
}

}  // namespace dotpack
