// Buffered streams with DOS text mode over DOS handles.
#include "host/dos/dos_stream.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "host/dos/dos_file.h"
#include "host/dos/internal/dos_internal.h"

namespace {

// Both the size of one read-ahead and the amount of pending output at which a file stream is
// written out.
constexpr size_t BUFFER_SIZE = 4096;
// Most converted text gathered from one large write before it goes out.
constexpr size_t WRITE_CHUNK = 64 * 1024;
constexpr int CTRL_Z = 0x1A;

}  // namespace

// One direction is buffered at a time: put_bytes drops read-ahead before writing, and
// start_reading flushes wbuf before reading. While file bytes are buffered for reading, the handle
// is ahead of the caller, whose place is computed as base + rpos, less one for a pushed-back byte.
// With base 4096, rlen 4096 and rpos 10 the caller is at 4106.
struct DosStream {
  int handle = -1;
  // False for the standard streams, which dos_fclose then only flushes.
  bool owns_handle = true;
  bool text = true;
  bool can_read = false, can_write = false, append = false;
  bool device = false;  // devices are written through at once
  // eof stops get_char from reading again until dos_ungetc, dos_fseek or dos_clearerr resets it;
  // error stays until dos_clearerr.
  bool eof = false, error = false;
  // One byte from dos_ungetc, or -1 for none; 0 is a valid pushed-back byte.
  int pushback = -1;
  // Reading: raw bytes of the file from position `base`.
  char rbuf[BUFFER_SIZE];
  size_t rpos = 0, rlen = 0;
  long base = 0;
  // Writing: raw bytes not yet written.
  std::string wbuf;
  DosStream* next_open = nullptr;
};

namespace {

// Head of the list that the flush and exit routines walk; a stream must be in it for its pending
// output to be found there.
DosStream* open_streams = nullptr;

void link_stream(DosStream* s) {
  dos_register_exit_path();
  s->next_open = open_streams;
  open_streams = s;
}

// Walks the links rather than the nodes, so removing the head needs no special case.
void unlink_stream(DosStream* s) {
  for (DosStream** p = &open_streams; *p; p = &(*p)->next_open) {
    if (*p == s) {
      *p = s->next_open;
      return;
    }
  }
}

// Writes raw bytes to the handle (never none: a write of nothing truncates).
bool write_raw(DosStream* s, const char* data, size_t count) {
  if (count == 0) return true;
  // Each write seeks to the end first, so a read or seek on an "a+" stream can't change where
  // output lands.
  if (s->append && !s->device) dos_seek(s->handle, 0, DOS_SEEK_END);
  long n = dos_write(s->handle, data, count);
  // A short write counts as a failure, even though some of the bytes went out.
  bool ok = n == static_cast<long>(count);
  if (!ok) s->error = true;
  return ok;
}

// Empties the buffer whether or not the write succeeded: failed bytes are not tried again, and the
// error flag and the result are the only trace.
bool flush_write(DosStream* s) {
  if (s->wbuf.empty()) return true;
  bool ok = write_raw(s, s->wbuf.data(), s->wbuf.size());
  s->wbuf.clear();
  return ok;
}

// Leaves reading: puts the handle's position back where the caller is.
void drop_read(DosStream* s) {
  if (s->rlen == 0 && s->pushback < 0) return;
  // With base 0, 4096 bytes read ahead, rpos 10 and a byte pushed back, the handle goes from 4096
  // back to 9.
  long logical = s->base + static_cast<long>(s->rpos) - (s->pushback >= 0 ? 1 : 0);
  if (!s->device) dos_seek(s->handle, logical, DOS_SEEK_SET);
  s->base = logical;
  s->rpos = s->rlen = 0;
  s->pushback = -1;
}

// Called when the buffer is used up. base first moves past the old contents, so it must be added
// before rlen is zeroed. False means end of file or a failed read; only the failure sets error.
bool fill(DosStream* s) {
  if (!s->device) s->base += static_cast<long>(s->rlen);
  s->rpos = s->rlen = 0;
  long n = dos_read(s->handle, s->rbuf, sizeof s->rbuf);
  if (n < 0) {
    s->error = true;
    return false;
  }
  s->rlen = static_cast<size_t>(n);
  return n > 0;
}

// Every reading entry point calls this first, as it refuses streams without read access and ends
// any writing.
bool start_reading(DosStream* s) {
  if (!s->can_read) {
    s->error = true;
    dos_fail(DOSERR_ACCESS_DENIED);
    return false;
  }
  if (!s->wbuf.empty()) {
    // Pending output goes out before the read, and base is then asked anew because that write
    // moved the handle.
    if (!flush_write(s)) return false;
    s->rpos = s->rlen = 0;
    if (!s->device) s->base = dos_seek(s->handle, 0, DOS_SEEK_CUR);
  }
  return true;
}

// Goes through unsigned char so that byte 0xFF comes back as 255 and isn't taken for the -1 of end
// or error.
int raw_get(DosStream* s) {
  if (s->rpos == s->rlen && !fill(s)) return -1;
  return static_cast<unsigned char>(s->rbuf[s->rpos++]);
}

// May refill the buffer, after which the byte got before it is no longer there; a caller can't
// step rpos back over it.
int raw_peek(DosStream* s) {
  if (s->rpos == s->rlen && !fill(s)) return -1;
  return static_cast<unsigned char>(s->rbuf[s->rpos]);
}

int get_char(DosStream* s) {
  // A pushed-back byte is returned as it stands, since text conversion applies only to bytes from
  // the file.
  if (s->pushback >= 0) {
    int c = s->pushback;
    s->pushback = -1;
    return c;
  }
  if (s->eof) return -1;
  int c = raw_get(s);
  if (c < 0) {
    // Set after a failed read too; dos_ferror tells the two apart.
    s->eof = true;
    return -1;
  }
  if (!s->text) return c;
  // As the mark isn't consumed, reading on after dos_clearerr meets the same Ctrl-Z and ends
  // again.
  if (c == CTRL_Z) {
    --s->rpos;  // stays at the mark: the file ends here
    s->eof = true;
    return -1;
  }
  // The peek refills when CR is the last buffered byte, so a pair split over two reads still
  // becomes one LF. A CR without LF is returned unchanged.
  if (c == '\r' && raw_peek(s) == '\n') {
    ++s->rpos;
    return '\n';
  }
  return c;
}

// Appends up to `limit` bytes of `data` to the write buffer, LF as CR LF in
// text mode; returns how many bytes of `data` were taken.
size_t buffer_converted(DosStream* s, const char* data, size_t count, size_t limit) {
  // The limit counts source bytes, not output: text made only of LFs can add twice the limit to
  // the buffer.
  size_t n = count < limit ? count : limit;
  if (!s->text) {
    s->wbuf.append(data, n);
    return n;
  }
  size_t done = 0;
  while (done < n) {
    const char* from = data + done;
    // Copies whole runs between LFs. "a\nb" goes in as "a", CR LF, "b": three bytes taken, four
    // buffered.
    const void* lf = std::memchr(from, '\n', n - done);
    size_t run = lf ? static_cast<size_t>(static_cast<const char*>(lf) - from) : n - done;
    s->wbuf.append(from, run);
    done += run;
    if (lf) {
      s->wbuf += "\r\n";
      ++done;
    }
  }
  return done;
}

// After a write the buffer holds less than BUFFER_SIZE bytes: anything that
// reaches it has gone to the handle. Devices get one write per call.
bool put_bytes(DosStream* s, const char* data, size_t count) {
  if (!s->can_write) {
    s->error = true;
    dos_fail(DOSERR_ACCESS_DENIED);
    return false;
  }
  // Moves the handle back from the read-ahead, so the output lands where the caller stopped
  // reading.
  drop_read(s);
  if (s->device) {
    buffer_converted(s, data, count, count);
    return flush_write(s);
  }
  if (!s->text) {
    if (count < BUFFER_SIZE) {
      s->wbuf.append(data, count);
      // The bytes are appended before the test, so 4000 held plus 200 new go out as one write of
      // 4200.
      return s->wbuf.size() < BUFFER_SIZE || flush_write(s);
    }
    // Large: what is buffered goes first, then the caller's bytes directly.
    return flush_write(s) && write_raw(s, data, count);
  }
  // Once a part has gone out, the rest follows in the same call. 100000 bytes without LF are
  // written as 65536 and then 34464, leaving nothing buffered.
  bool sent = false;
  while (count > 0) {
    size_t took = buffer_converted(s, data, count, WRITE_CHUNK);
    data += took;
    count -= took;
    if (s->wbuf.size() >= WRITE_CHUNK) {
      if (!flush_write(s)) return false;
      sent = true;
    }
  }
  if (sent || s->wbuf.size() >= BUFFER_SIZE) return flush_write(s);
  return true;
}

// Copies from the read buffer what needs no look beyond it: in binary mode
// all of it (up to `want`), in text mode the bytes before the next CR or
// Ctrl-Z, plus a CR (or CR LF as LF) whose next byte is in the buffer.
// Returns 0 when the next byte has to go through get_char.
size_t take_buffered(DosStream* s, char* out, size_t want) {
  const char* p = s->rbuf + s->rpos;
  size_t left = s->rlen - s->rpos;
  size_t span = left < want ? left : want;
  if (!s->text) {
    std::memcpy(out, p, span);
    s->rpos += span;
    return span;
  }
  size_t run = span;
  if (const void* cr = std::memchr(p, '\r', span)) run = static_cast<size_t>(static_cast<const char*>(cr) - p);
  // Searches only the bytes before the CR, so run ends at whichever of the two marks comes first.
  if (const void* z = std::memchr(p, CTRL_Z, run)) run = static_cast<size_t>(static_cast<const char*>(z) - p);
  std::memcpy(out, p, run);
  s->rpos += run;
  // Tests against left, not span, because the LF may lie beyond what the caller wants: with want 1
  // and CR LF buffered, one LF is stored and rpos moves by 2. A CR that is the last buffered byte
  // is left for get_char, which can refill.
  if (run < span && p[run] == '\r' && run + 1 < left) {
    bool pair = p[run + 1] == '\n';
    out[run++] = pair ? '\n' : '\r';
    s->rpos += pair ? 2 : 1;
  }
  return run;
}

// `base` is the handle's position when the caller knows it (a file just
// opened or made is at 0), else -1 to ask.
DosStream* make_stream(int handle, const char* mode, bool owns, long base = -1) {
  DosSignalGuard guard;
  DosStream* s = new DosStream;
  s->handle = handle;
  s->owns_handle = owns;
  char kind = mode[0];
  bool plus = std::strchr(mode, '+') != nullptr;
  s->text = std::strchr(mode, 'b') == nullptr;
  s->can_read = kind == 'r' || plus;
  s->can_write = kind != 'r' || plus;
  s->append = kind == 'a';
  s->device = dos_handle_device(handle) != DOSDEV_NONE;
  if (!s->device) s->base = base >= 0 ? base : dos_seek(handle, 0, DOS_SEEK_CUR);
  // A handle whose position can't be asked starts counting from 0.
  if (s->base < 0) s->base = 0;
  link_stream(s);
  return s;
}

// Checks only the first letter; make_stream looks for '+' and 'b' anywhere in the string.
bool valid_mode(const char* mode) {
  return mode && (mode[0] == 'r' || mode[0] == 'w' || mode[0] == 'a');
}

// "a" in text mode drops a Ctrl-Z that ends the file, as the DOS run time does.
void drop_trailing_ctrl_z(int handle) {
  long len = dos_seek(handle, 0, DOS_SEEK_END);
  // Covers both an empty file and a failed seek.
  if (len <= 0) return;
  unsigned char last = 0;
  if (dos_seek(handle, len - 1, DOS_SEEK_SET) == len - 1 && dos_read(handle, &last, 1) == 1 &&
      last == CTRL_Z) {
    // The one-byte read moved past the mark, so it must seek back before the empty write cuts the
    // file there. A 100-byte file ending in Ctrl-Z becomes 99 bytes long.
    dos_seek(handle, len - 1, DOS_SEEK_SET);
    dos_write(handle, "", 0);
  }
  // Leaves the handle at the end, where make_stream picks up its position.
  dos_seek(handle, 0, DOS_SEEK_END);
}

}  // namespace

DosStream* dos_fopen(const std::string& dos_path, const char* mode) {
  DosSignalGuard guard;
  if (!valid_mode(mode)) {
    dos_fail(DOSERR_INVALID_ACCESS);
    return nullptr;
  }
  bool plus = std::strchr(mode, '+') != nullptr;
  int handle = -1;
  switch (mode[0]) {
    case 'r': handle = dos_open(dos_path, plus ? DOS_O_READWRITE : DOS_O_READ); break;
    case 'w': handle = dos_create(dos_path); break;
    case 'a':
      // Opened for reading as well, even for plain "a", because the last byte has to be read to
      // look for Ctrl-Z.
      handle = dos_open(dos_path, DOS_O_READWRITE);
      // Only a missing file is created; after another error, such as refused access, the open
      // fails.
      if (handle < 0 && dos_last_error_code() == DOSERR_FILE_NOT_FOUND) handle = dos_create(dos_path);
      if (handle >= 0 && std::strchr(mode, 'b') == nullptr) drop_trailing_ctrl_z(handle);
      break;
  }
  if (handle < 0) return nullptr;
  return make_stream(handle, mode, true, mode[0] == 'a' ? -1 : 0);
}

// The stream takes over the handle: dos_fclose closes it. The handle must have a host descriptor
// or be a device.
DosStream* dos_fdopen(int handle, const char* mode) {
  DosSignalGuard guard;
  if (!valid_mode(mode)) {
    dos_fail(DOSERR_INVALID_ACCESS);
    return nullptr;
  }
  if (dos_handle_host_fd(handle) < 0 && dos_handle_device(handle) == DOSDEV_NONE) return nullptr;
  return make_stream(handle, mode, true);
}

DosStream* dos_fopen_companion(const std::string& final_path, const char* mode, std::string& companion_path) {
  DosSignalGuard guard;
  // Cleared before the mode check, so a refused mode leaves no old path with the caller.
  companion_path.clear();
  if (!valid_mode(mode) || mode[0] != 'w') {
    dos_fail(DOSERR_INVALID_ACCESS);
    return nullptr;
  }
  int handle = dos_create_companion(final_path, companion_path);
  if (handle < 0) return nullptr;
  return make_stream(handle, mode, true, 0);
}

// Writes with plain lseek and write on the host descriptor instead of going through flush_write.
// The buffers stay filled and no error flag is set, so a later flush would write the same bytes
// again. Devices are skipped because put_bytes sends their output in the same call.
void dos_streams_write_out_now() {
  for (DosStream* s = open_streams; s; s = s->next_open) {
    if (s->wbuf.empty() || s->device) continue;
    int fd = dos_signal_safe_fd(s->handle);
    if (fd < 0) continue;
    if (s->append) ::lseek(fd, 0, SEEK_END);
    const char* p = s->wbuf.data();
    size_t left = s->wbuf.size();
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      // Gives up on this stream at an error and goes on to the next; a partial write just
      // continues with the rest.
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
}

bool dos_streams_hold_bytes() {
  for (DosStream* s = open_streams; s; s = s->next_open)
    if (!s->wbuf.empty()) return true;
  return false;
}

// Like the other three standard streams, made on the first call and kept from then on, without
// owning its handle.
DosStream* dos_stdin() {
  static DosStream* s = make_stream(0, "r", false);
  return s;
}

DosStream* dos_stdout() {
  static DosStream* s = make_stream(1, "wb", false);
  return s;
}

DosStream* dos_stderr() {
  static DosStream* s = make_stream(2, "wb", false);
  return s;
}

DosStream* dos_stdprn() {
  static DosStream* s = make_stream(4, "w", false);
  return s;
}

// The handle is closed and the stream freed even if the flush failed, so an owned stream's pointer
// is invalid after either result.
int dos_fclose(DosStream* stream) {
  DosSignalGuard guard;
  if (!stream) return EOF;
  bool ok = flush_write(stream);
  // The standard streams stay: callers keep their pointers.
  if (!stream->owns_handle) return ok ? 0 : EOF;
  if (stream->owns_handle && !dos_close(stream->handle)) ok = false;
  // Must come before the delete, or the list would still lead to freed memory.
  unlink_stream(stream);
  delete stream;
  return ok ? 0 : EOF;
}

void dos_flush_all_streams() {
  DosSignalGuard guard;
  // A failed flush doesn't stop the walk and shows only in that stream's error flag.
  for (DosStream* s = open_streams; s; s = s->next_open) flush_write(s);
}

// Uses the fastest way that fits at each turn: a block copy from the buffer, a direct read for
// large binary requests, or get_char for pushback, refills, split CR LF pairs and Ctrl-Z.
size_t dos_fread(void* buffer, size_t size, size_t count, DosStream* stream) {
  DosSignalGuard guard;
  if (!stream || size == 0 || count == 0 || !start_reading(stream)) return 0;
  DosStream* s = stream;
  char* out = static_cast<char*>(buffer);
  size_t total = size * count, got = 0;
  while (got < total) {
    size_t want = total - got;
    if (s->pushback < 0 && !s->eof) {
      if (s->rpos < s->rlen) {
        size_t n = take_buffered(s, out + got, want);
        got += n;
        // Zero means the next byte is a Ctrl-Z or a CR at the buffer's end, which get_char below
        // handles.
        if (n > 0) continue;
      } else if (!s->text && !s->device && want >= BUFFER_SIZE) {
        // Large binary read with the buffer used up: straight from the handle.
        s->base += static_cast<long>(s->rlen);
        s->rpos = s->rlen = 0;
        long n = dos_read(s->handle, out + got, want);
        if (n <= 0) {
          if (n < 0) s->error = true;
          s->eof = true;
          break;
        }
        // Keeps base at the handle's position while the buffer is empty: 4096 with 4096 used bytes
        // becomes 8192, and a read of 10000 makes it 18192. A short read isn't the end; the loop
        // reads again.
        s->base += n;
        got += static_cast<size_t>(n);
        continue;
      }
    }
    int c = get_char(stream);
    if (c < 0) break;
    out[got++] = static_cast<char>(c);
  }
  // Counts whole items only: 10 bytes at size 4 give 2, though the 2 extra bytes are in the
  // caller's memory and consumed.
  return got / size;
}

// Reports all items or none; after a 0 some bytes may already have gone out.
size_t dos_fwrite(const void* buffer, size_t size, size_t count, DosStream* stream) {
  DosSignalGuard guard;
  if (!stream || size == 0 || count == 0) return 0;
  if (!put_bytes(stream, static_cast<const char*>(buffer), size * count)) return 0;
  return count;
}

int dos_fgetc(DosStream* stream) {
  DosSignalGuard guard;
  if (!stream || !start_reading(stream)) return EOF;
  DosStream* s = stream;
  // Shortcut for a buffered byte that needs no conversion; CR and Ctrl-Z in text mode take the
  // full path.
  if (s->pushback < 0 && !s->eof && s->rpos < s->rlen) {
    int c = static_cast<unsigned char>(s->rbuf[s->rpos]);
    if (!s->text || (c != '\r' && c != CTRL_Z)) {
      ++s->rpos;
      return c;
    }
  }
  return get_char(stream);
}

int dos_ungetc(int c, DosStream* stream) {
  DosSignalGuard guard;
  // Holds one byte only: a second call before the next read is refused, and so is pushing back
  // EOF.
  if (!stream || c < 0 || stream->pushback >= 0) return EOF;
  stream->pushback = c & 0xFF;
  // Without this, dos_feof would report the end again as soon as the pushed-back byte had been
  // read.
  stream->eof = false;
  return c & 0xFF;
}

int dos_fputc(int c, DosStream* stream) {
  DosSignalGuard guard;
  char ch = static_cast<char>(c);
  DosStream* s = stream;
  // Must give the same result as put_bytes for one byte. Null, read-only and device streams, and
  // those with read-ahead to drop, fall through to it.
  if (s && s->can_write && !s->device && s->rlen == 0 && s->pushback < 0) {
    // Writing already (nothing read to drop): straight into the buffer.
    if (s->text && ch == '\n') s->wbuf += '\r';
    s->wbuf += ch;
    if (s->wbuf.size() >= BUFFER_SIZE && !flush_write(s)) return EOF;
    return c & 0xFF;
  }
  if (!stream || !put_bytes(stream, &ch, 1)) return EOF;
  return c & 0xFF;
}

// Stops after LF, which it keeps, or after size - 1 characters: size 4 on "abcdef" gives "abc",
// and the next call goes on at "d".
char* dos_fgets(char* buffer, int size, DosStream* stream) {
  DosSignalGuard guard;
  if (!stream || size <= 0 || !start_reading(stream)) return nullptr;
  int n = 0;
  while (n < size - 1) {
    int c = get_char(stream);
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  // At the end with nothing read the buffer is left untouched. Size 1 has no room for a character
  // and gives an empty string instead.
  if (n == 0 && size > 1) return nullptr;
  buffer[n] = 0;
  return buffer;
}

bool dos_getline(DosStream* stream, std::string& line) {
  DosSignalGuard guard;
  line.clear();
  if (!stream || !start_reading(stream)) return false;
  bool any = false;
  for (;;) {
    int c = get_char(stream);
    // A last line without LF still counts as a line; only a call that reads nothing returns false.
    if (c < 0) return any;
    any = true;
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
}

int dos_fputs(const char* text, DosStream* stream) {
  DosSignalGuard guard;
  if (!stream || !text) return EOF;
  return put_bytes(stream, text, std::strlen(text)) ? 0 : EOF;
}

int dos_vfprintf(DosStream* stream, const char* format, va_list args) {
  DosSignalGuard guard;
  if (!stream) return -1;
  va_list copy;
  // The first vsnprintf uses up its argument list, and long output needs a second pass over the
  // original.
  va_copy(copy, args);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return -1;
  // vsnprintf returns the length without the terminator, so 511 characters still fit and 512 need
  // the larger string.
  if (static_cast<size_t>(n) < sizeof small) return put_bytes(stream, small, n) ? n : -1;
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, args);
  return put_bytes(stream, big.data(), static_cast<size_t>(n)) ? n : -1;
}

int dos_fprintf(DosStream* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = dos_vfprintf(stream, format, args);
  va_end(args);
  return n;
}

int dos_fseek(DosStream* stream, long offset, int whence) {
  DosSignalGuard guard;
  if (!stream) return -1;
  long target = offset;
  // Turned into an absolute position because the handle may be ahead of the caller. With the
  // caller at 10 and the handle at 4096, an offset of 5 must lead to 15, not 4101.
  if (whence == DOS_SEEK_CUR) {
    long here = dos_ftell(stream);
    if (here < 0) return -1;
    target = here + offset;
    whence = DOS_SEEK_SET;
  }
  // Pending output belongs at the old position, so it goes out before the handle moves.
  if (!flush_write(stream)) return -1;
  stream->rpos = stream->rlen = 0;
  stream->pushback = -1;
  stream->eof = false;
  long pos = dos_seek(stream->handle, target, whence);
  if (pos < 0) return -1;
  stream->base = pos;
  return 0;
}

long dos_ftell(DosStream* stream) {
  DosSignalGuard guard;
  if (!stream) return -1;
  if (stream->device) return 0;
  if (!stream->wbuf.empty()) {
    // Appended bytes will land at the end wherever the handle is now, so the file's length is the
    // starting point.
    if (stream->append) return dos_file_length(stream->handle) + static_cast<long>(stream->wbuf.size());
    long here = dos_seek(stream->handle, 0, DOS_SEEK_CUR);
    // With the handle at 100 and 20 bytes pending the result is 120. In text mode the pending
    // count includes the added CRs.
    return here < 0 ? -1 : here + static_cast<long>(stream->wbuf.size());
  }
  if (stream->rlen == 0 && stream->pushback < 0) return dos_seek(stream->handle, 0, DOS_SEEK_CUR);
  return stream->base + static_cast<long>(stream->rpos) - (stream->pushback >= 0 ? 1 : 0);
}

int dos_fflush(DosStream* stream) {
  DosSignalGuard guard;
  // Null flushes each open stream and returns 0 regardless of failures; read-ahead is dropped only
  // for a single named stream.
  if (!stream) {
    dos_flush_all_streams();
    return 0;
  }
  if (!flush_write(stream)) return EOF;
  drop_read(stream);
  return 0;
}

bool dos_feof(DosStream* stream) { return stream && stream->eof && stream->pushback < 0; }
bool dos_ferror(DosStream* stream) { return stream && stream->error; }
int dos_fileno(DosStream* stream) { return stream ? stream->handle : -1; }

void dos_clearerr(DosStream* stream) {
  if (stream) stream->eof = stream->error = false;
}

// fscanf over the stream, one character of look-ahead (put back with
// ungetc), as the DOS run time's scanf family reads.
namespace {

// Counts characters after text conversion, so CR LF counts as one in text mode. unget ignores a
// negative value, which lets callers hand back the end of input without a test.
struct Scanner {
  DosStream* s;
  int count = 0;  // characters consumed, for %n
  int get() {
    int c = dos_fgetc(s);
    if (c >= 0) ++count;
    return c;
  }
  void unget(int c) {
    if (c < 0) return;
    dos_ungetc(c, s);
    --count;
  }
  // Returns the next non-space character but leaves it in the stream; negative means the input
  // ended.
  int skip_space() {
    int c;
    while ((c = get()) >= 0 && std::isspace(c)) {
    }
    unget(c);
    return c;
  }
};

bool in_set(const std::string& set, bool negate, int c) {
  bool found = false;
  for (size_t i = 0; i < set.size() && !found; ++i) {
    // A '-' makes a range only with a character on both sides: "0-9" matches digits, while "a-"
    // matches 'a' and '-'.
    if (i + 2 < set.size() && set[i + 1] == '-') {
      found = c >= static_cast<unsigned char>(set[i]) && c <= static_cast<unsigned char>(set[i + 2]);
      i += 2;
    } else {
      found = c == static_cast<unsigned char>(set[i]);
    }
  }
  return found != negate;
}

bool digit_of_base(int c, int base) {
  if (base == 8) return c >= '0' && c <= '7';
  if (base == 16) return std::isxdigit(c) != 0;
  return std::isdigit(c) != 0;
}

// Reads an integer's characters (sign, 0x prefix for base 16 or 0).
bool scan_integer(Scanner& in, int width, int& base, std::string& text) {
  // c runs one character ahead of text, and the one that doesn't fit is put back at the end.
  int c = in.get();
  auto room = [&] { return width <= 0 || static_cast<int>(text.size()) < width; };
  if ((c == '+' || c == '-') && room()) {
    text += static_cast<char>(c);
    c = in.get();
  }
  // base is a reference, so the caller converts with the base settled here. From base 0, "0x1F"
  // gives 16 and the value 31, "017" gives 8 and 15, and "42" gives 10.
  if (c == '0' && room() && (base == 0 || base == 16)) {
    text += '0';
    c = in.get();
    if ((c == 'x' || c == 'X') && room()) {
      text += static_cast<char>(c);
      c = in.get();
      base = 16;
    } else if (base == 0) {
      base = 8;
    }
  }
  if (base == 0) base = 10;
  while (c >= 0 && room() && digit_of_base(c, base)) {
    text += static_cast<char>(c);
    c = in.get();
  }
  in.unget(c);
  // Rejects empty text, a lone sign and a bare "0x", none of which ends in a digit.
  return !text.empty() && std::isxdigit(static_cast<unsigned char>(text.back()));
}

bool scan_float(Scanner& in, int width, std::string& text) {
  int c = in.get();
  auto room = [&] { return width <= 0 || static_cast<int>(text.size()) < width; };
  auto take = [&] {
    text += static_cast<char>(c);
    c = in.get();
  };
  if ((c == '+' || c == '-') && room()) take();
  // Needs a digit before or after the point: ".5" and "5." pass, "." and "-" fail.
  bool digits = false;
  while (c >= 0 && room() && std::isdigit(c)) { take(); digits = true; }
  if (c == '.' && room()) {
    take();
    while (c >= 0 && room() && std::isdigit(c)) { take(); digits = true; }
  }
  if (digits && (c == 'e' || c == 'E') && room()) {
    take();
    if ((c == '+' || c == '-') && room()) take();
    while (c >= 0 && room() && std::isdigit(c)) take();
  }
  in.unget(c);
  return digits;
}

// Takes the list by reference, so each store moves the caller's list on to the next argument.
template <typename T>
void store(va_list& args, T value) {
  *va_arg(args, T*) = value;
}

}  // namespace

int dos_vfscanf(DosStream* stream, const char* format, va_list args_in) {
  DosSignalGuard guard;
  if (!stream) return EOF;
  va_list args;
  // The copy is a true va_list that store can take by reference; where va_list is an array type,
  // the parameter itself is only a pointer.
  va_copy(args, args_in);
  Scanner in{stream};
  int assigned = 0;
  bool any_input = false;
  for (const char* f = format; *f; ++f) {
    if (std::isspace(static_cast<unsigned char>(*f))) {
      in.skip_space();
      continue;
    }
    if (*f != '%' || f[1] == '%') {
      if (*f == '%') ++f;
      int c = in.get();
      // Literals match exactly, with no space skipped before them; a character that differs goes
      // back for the next read.
      if (c != static_cast<unsigned char>(*f)) {
        in.unget(c);
        if (c < 0 && !any_input) assigned = EOF;
        break;
      }
      any_input = true;
      continue;
    }
    ++f;
    bool suppress = *f == '*';
    if (suppress) ++f;
    int width = 0;
    while (std::isdigit(static_cast<unsigned char>(*f))) width = width * 10 + (*f++ - '0');
    int longness = 0;  // -2 hh, -1 h, 1 l, 2 ll / L
    while (*f == 'h' || *f == 'l' || *f == 'L') {
      longness += *f == 'h' ? -1 : *f == 'L' ? 2 : 1;
      ++f;
    }
    char conv = *f;
    if (conv == 0) break;
    // Consumes no input and isn't counted in the result.
    if (conv == 'n') {
      if (!suppress) store<int>(args, in.count);
      continue;
    }
    // "%c" and "%[" take white space as data, so only the other conversions skip it.
    if (conv != 'c' && conv != '[' && in.skip_space() < 0) {
      if (!any_input) assigned = EOF;
      break;
    }
    bool ok = true;
    if (conv == 'd' || conv == 'i' || conv == 'u' || conv == 'o' || conv == 'x' || conv == 'X') {
      int base = conv == 'i' ? 0 : conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
      std::string text;
      ok = scan_integer(in, width, base, text);
      if (ok && !suppress) {
        bool is_signed = conv == 'd' || conv == 'i';
        long long v = is_signed ? std::strtoll(text.c_str(), nullptr, base)
                                : static_cast<long long>(std::strtoull(text.c_str(), nullptr, base));
        // The type stored must match the pointer the caller passed, or the wrong number of bytes
        // is written. Narrow types keep the low bits: 70000 read with "%hd" is stored as 4464.
        if (is_signed) {
          if (longness <= -2) store<signed char>(args, static_cast<signed char>(v));
          else if (longness == -1) store<short>(args, static_cast<short>(v));
          else if (longness == 1) store<long>(args, static_cast<long>(v));
          else if (longness >= 2) store<long long>(args, v);
          else store<int>(args, static_cast<int>(v));
        } else {
          if (longness <= -2) store<unsigned char>(args, static_cast<unsigned char>(v));
          else if (longness == -1) store<unsigned short>(args, static_cast<unsigned short>(v));
          else if (longness == 1) store<unsigned long>(args, static_cast<unsigned long>(v));
          else if (longness >= 2) store<unsigned long long>(args, static_cast<unsigned long long>(v));
          else store<unsigned>(args, static_cast<unsigned>(v));
        }
      }
    } else if (conv == 'f' || conv == 'e' || conv == 'g' || conv == 'E' || conv == 'G') {
      std::string text;
      ok = scan_float(in, width, text);
      if (ok && !suppress) {
        double v = std::strtod(text.c_str(), nullptr);
        if (longness >= 2) store<long double>(args, v);
        else if (longness == 1) store<double>(args, v);
        else store<float>(args, static_cast<float>(v));
      }
    } else if (conv == 's' || conv == 'c' || conv == '[') {
      std::string set;
      bool negate = false;
      if (conv == '[') {
        ++f;
        negate = *f == '^';
        if (negate) ++f;
        // A ']' right after '[' or '^' is a member of the set, not its end, as in "[^]]".
        if (*f == ']') set += *f++;
        while (*f && *f != ']') set += *f++;
        if (*f == 0) break;
      }
      if (conv == 'c' && width == 0) width = 1;
      // A suppressed conversion has no argument, so none may be taken from the list.
      char* out = suppress ? nullptr : va_arg(args, char*);
      int n = 0;
      int c;
      // Width is tested before reading, so no character beyond it is consumed. It doesn't count
      // the terminator: "%5s" can store 6 bytes.
      while ((width == 0 || n < width) && (c = in.get()) >= 0) {
        bool fits = conv == 'c' || (conv == 's' ? !std::isspace(c) : in_set(set, negate, c));
        if (!fits) {
          in.unget(c);
          break;
        }
        if (out) out[n] = static_cast<char>(c);
        ++n;
      }
      // "%5c" needs all 5 characters and gets no terminator; "%s" and "%[" need at least one.
      ok = conv == 'c' ? n == width : n > 0;
      if (ok && out && conv != 'c') out[n] = 0;
    } else {
      break;
    }
    if (!ok) {
      // EOF is returned only if the input ended before anything matched; otherwise the count so
      // far stands.
      if (!any_input && dos_feof(stream)) assigned = EOF;
      break;
    }
    any_input = true;
    if (!suppress) ++assigned;
  }
  va_end(args);
  return assigned;
}

int dos_fscanf(DosStream* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = dos_vfscanf(stream, format, args);
  va_end(args);
  return n;
}
