// The settings that "load" the emulated driver, read from the environment.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/dravix/dravix.h"

namespace {

// Turns environment text into DravixEmuSettings. dravix_emu_read_settings resets the result to its
// defaults, reads the mode and stops there if it is missing or off, then applies the optional
// settings on top. Numbers are checked against their ranges before they are narrowed to smaller
// types. The first bad value ends the reading with a message in error, and the result may then be
// partly filled, so it counts only when the return value is true.
bool parse_number(std::string_view text, int base, long lo, long hi, long* out) {
  if (text.empty() || text.size() > 8) return false;
  // strtol needs a terminated string, which a view does not promise. The length limit keeps
  // decimal values within a long.
  std::string copy(text);
  char* end = nullptr;
  long value = std::strtol(copy.c_str(), &end, base);
  // Text without a number leaves end at its start, so this refuses it along with a tail such as
  // the one in "12a".
  if (*end != '\0' || value < lo || value > hi) return false;
  *out = value;
  return true;
}

bool fail(std::string* error, const char* name, std::string_view value) {
  *error = std::string("bad setting ") + name + "=" + std::string(value);
  return false;
}

// "window,png:DIR,log:FILE,pointer,headless,nopointer" in any order.
bool parse_mode(std::string_view mode, DravixEmuSettings* out, std::string* error) {
  bool pointer_only = false;
  bool screen_asked = false;
  while (!mode.empty()) {
    size_t comma = mode.find(',');
    std::string_view item = mode.substr(0, comma);
    // A trailing comma leaves nothing to read and is accepted; an empty item between two commas
    // falls through to the error.
    mode = comma == std::string_view::npos ? std::string_view{} : mode.substr(comma + 1);
    if (item == "window") {
      out->window = true;
      screen_asked = true;
    } else if (item == "headless") {
      screen_asked = true;
    } else if (item == "pointer") {
      pointer_only = true;
    } else if (item == "nopointer") {
      out->pointer = false;
    } else if (item.starts_with("png:") && item.size() > 4) {
      out->png_dir = std::string(item.substr(4));
      screen_asked = true;
    } else if (item.starts_with("log:") && item.size() > 4) {
      out->log_path = std::string(item.substr(4));
    } else {
      *error = "bad item \"" + std::string(item) + "\" in ZB_DRAVIX";
      return false;
    }
  }
  // "pointer" gives up the display only when no item asked for a screen: "pointer,window" keeps
  // it, "pointer,log:FILE" does not. In the second case it also wins over "nopointer", in either
  // order.
  if (pointer_only && !screen_asked) {
    out->display = false;
    out->pointer = true;
  }
  if (!out->display && !out->pointer) {
    *error = "ZB_DRAVIX gives neither a display nor a pointer";
    return false;
  }
  return true;
}

// "640x480", "640x480x4", optionally followed by ",packed" or ",planar".
bool parse_screen(std::string_view text, DravixEmuSettings* out) {
  size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    std::string_view form = text.substr(comma + 1);
    if (form == "packed")
      out->packed = true;
    else if (form == "planar")
      out->packed = false;
    else
      return false;
    text = text.substr(0, comma);
  }
  // The depth stays 8 when the text gives just width and height.
  long part[3] = {0, 0, 8};
  int count = 0;
  while (count < 3) {
    size_t x = text.find('x');
    if (!parse_number(text.substr(0, x), 10, 1, 4096, &part[count])) return false;
    ++count;
    if (x == std::string_view::npos) break;
    text = text.substr(x + 1);
    // "640x480x4" ends above, as no x follows the 4; a further x after the third number is
    // refused.
    if (count == 3) return false;
  }
  if (count < 2 || part[0] < 16 || part[1] < 16) return false;
  // These depths divide 8, so in a packed row no pixel is split between two bytes.
  if (part[2] != 1 && part[2] != 2 && part[2] != 4 && part[2] != 8) return false;
  out->width = static_cast<uint16_t>(part[0]);
  out->height = static_cast<uint16_t>(part[1]);
  out->bits_per_pixel = static_cast<uint8_t>(part[2]);
  return true;
}

}  // namespace

bool dravix_emu_read_settings(DravixEmuSettings* out, std::string* error,
                              DravixSettingLookup lookup) {
  if (lookup == nullptr) lookup = [](const char* name) -> const char* { return std::getenv(name); };
  // Cleared first, so a false result with an empty error means the driver is off, and one with
  // text means a bad setting.
  error->clear();
  *out = DravixEmuSettings{};
  const char* mode = lookup("ZB_DRAVIX");
  if (mode == nullptr || *mode == '\0' || std::strcmp(mode, "off") == 0) return false;
  if (!parse_mode(mode, out, error)) return false;

  long value = 0;
  if (const char* v = lookup("ZB_DRAVIX_VECTOR"); v != nullptr && *v != '\0') {
    std::string_view text(v);
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    // The value is hexadecimal with or without the prefix: "7A" and "0x7A" agree, and "80" means
    // 0x80. Vector 0 is refused.
    if (text.size() > 2 || !parse_number(text, 16, 1, 0xFF, &value))
      return fail(error, "ZB_DRAVIX_VECTOR", v);
    out->vector = static_cast<uint8_t>(value);
  }
  if (const char* v = lookup("ZB_DRAVIX_SCREEN"); v != nullptr && *v != '\0') {
    if (!parse_screen(v, out)) return fail(error, "ZB_DRAVIX_SCREEN", v);
  }
  if (const char* v = lookup("ZB_DRAVIX_SCALE"); v != nullptr && *v != '\0') {
    if (!parse_number(v, 10, 1, 4, &value)) return fail(error, "ZB_DRAVIX_SCALE", v);
    out->window_scale = static_cast<uint8_t>(value);
  }
  if (const char* v = lookup("ZB_DRAVIX_POINTER_UNIT"); v != nullptr && *v != '\0') {
    if (!parse_number(v, 10, 0, 5000, &value)) return fail(error, "ZB_DRAVIX_POINTER_UNIT", v);
    out->pointer_unit = static_cast<uint16_t>(value);
  }
  return true;
}
