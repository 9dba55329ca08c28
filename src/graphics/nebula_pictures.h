// Pictures of deep-sky objects in the image directory, drawn by the sky view
// over a nebula that is more than a few pixels across: IMG/<designation>.PNG
// ("M6.PNG", "NGC5128.PNG", "IC418.PNG"), built by travo-mkdata from openly
// licensed pictures (credits in IMG/NEBULAE.TXT). Objects without a picture
// are drawn as discs.
#pragma once
#include <cstdint>
#include <string>

namespace travo::graphics {

// The picture file of a deep-sky object: imageDir + its designation without
// blanks + ".PNG" ("M 42" or "M42" -> "M42.PNG"), else the file named after
// its catalogue number (n below 10000: "NGC<n>.PNG"; 10000 + n: "IC<n>.PNG";
// 20000 + n: "M<n>.PNG"; the sign is ignored, as deep-sky numbers are
// negative in the star list). "" when neither exists. Only letters and
// digits of the designation are used, so it can name no other file.
std::string NebulaPictureFile(const std::string& imageDir, const std::string& designation,
                              int32_t catalogueNumber = 0);

}  // namespace travo::graphics
