// Shader libraries: member files inside one ".slb" text file, found through
// its directory at the end.
#include <cstring>

#include "host/dos/dos_stream.h"
#include "render/slo_env.h"

namespace {

// Opens a shader either as a file of its own or as a member of a library, depending on whether the
// name has a dot. For a library, the header line gives the offset of the directory, and the
// directory line of the member gives the offset of its text. The stream is moved twice and ends up
// at the member's first line, ready for the shader reader. Opening the library must come before
// the member search, which reads on from the current position.
constexpr int LIBRARY_OFFSET_COLUMN = 4;
constexpr int LIBRARY_NAME_COLUMN = 12;

// Columns 4-11: the offset as 8 hexadecimal digits, read as a signed
// 32-bit number. False when the columns do not hold one.
bool library_offset(const char* line, long* offset) {
  if (std::strlen(line) < LIBRARY_NAME_COLUMN) return false;
  uint32_t value = 0;
  for (int i = LIBRARY_OFFSET_COLUMN; i < LIBRARY_NAME_COLUMN; ++i) {
    char c = line[i];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return false;
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  *offset = static_cast<int32_t>(value);
  return true;
}

int library_seek(const char* line, DosStream* stream) {
  long offset = 0;
  // Offsets are read as signed, so "FFFFFFFF" becomes -1 and is refused here, while "0000001A"
  // moves the stream to byte 26.
  if (!library_offset(line, &offset) || offset < 0) return SLO_ERR_BAD_LIBRARY_LINE;
  return shader_seek_file(stream, SLO_SEEK_START, offset);
}

void close_and_clear(DosStream** stream) {
  shader_close_file(*stream);
  *stream = nullptr;
}

}  // namespace

int slolib_open_library(const std::string& library_name, DosStream** out) {
  int result = shader_path_open(library_name, SLO_OPEN_READ, out);
  if (result != SLO_OK) return result;
  char line[LIBRARY_LINE_MAX + 1];
  if (shader_read_line(*out, line, sizeof line) != SLO_OK ||
      (std::strncmp(line, "SLOB", 4) != 0 && std::strncmp(line, "SLOL", 4) != 0)) {
    close_and_clear(out);
    return SLO_ERR_BAD_LIBRARY_HEADER;
  }
  result = library_seek(line, *out);
  if (result != SLO_OK) close_and_clear(out);
  return result;
}

int slolib_find_member(const std::string& member, const std::string& extension, DosStream* stream) {
  char line[LIBRARY_LINE_MAX + 1];
  char tag[5] = {};
  // Directory lines begin with the first four characters of the extension, so shaders are listed
  // under ".slo".
  std::strncpy(tag, extension.c_str(), 4);
  while (true) {
    if (shader_read_line(stream, line, sizeof line) != SLO_OK) return SLO_ERR_END_OF_FILE;
    if (std::strncmp(line, "SLOE", 4) == 0) return SLO_ERR_NOT_FOUND;
    if (std::strncmp(line, tag, 4) != 0) continue;
    // A member line needs at least one name character after the offset. The line
    // ".slo00000400matte" places "matte" at byte 1024.
    if (std::strlen(line) <= LIBRARY_NAME_COLUMN) return SLO_ERR_BAD_LIBRARY_LINE;
    if (member != line + LIBRARY_NAME_COLUMN) continue;
    return library_seek(line, stream);
  }
}

int slolib_open(const std::string& name, const std::string& extension, DosStream** out) {
  *out = nullptr;
  // The last dot divides the name: "a.b.matte" is the member "matte" of the library "a.b". Its
  // file is the value configured for "/shaderlib/a.b", or "a.b.slb" when there is none.
  size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return shader_path_open(name + extension, SLO_OPEN_READ, out);

  std::string library = name.substr(0, dot < LIBRARY_NAME_MAX ? dot : LIBRARY_NAME_MAX);
  std::string member = name.substr(dot + 1);
  std::optional<std::string> configured = rman_config_lookup_parts({"/shaderlib", library});
  std::string library_file = configured ? *configured : library + SHADER_LIBRARY_EXTENSION;
  int result = slolib_open_library(library_file, out);
  if (result != SLO_OK) return result;
  result = slolib_find_member(member, extension, *out);
  if (result != SLO_OK) close_and_clear(out);
  return result;
}
