// The DXF reader's group input, shared by its two halves: the file read
// group by group (ASCII in blocks with a one-pass reader for the usual
// group, binary byte by byte), and the groups of one entity gathered into
// the group store. dxf_reader.cpp turns what is gathered into records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/dos/dos_stream.h"
#include "dxf/core/drawing_db.h"
#include "dxf/core/geometry.h"
#include "dxf/io/dxf_reader.h"

namespace dxf_in {

struct ReaderState {
  DosStream* stream = nullptr;
  bool binary = false;
  bool wide_codes = false;  // binary groups of later releases: two-byte codes
  bool failed = false;
  bool inside_polyline = false;
  bool inside_block = false;
  char entity_name[DB_NAME_SIZE] = {};
  Point3 polyline_extrusion{0, 0, 1};
  double start_width = 0, end_width = 0;
  int entities_seen = 0;
  bool section_seen = false;  // a (0, "SECTION") group was met
  int block_records = 0;      // entities of the open block that gave records
  char block_name[DB_NAME_SIZE] = {};
  int16_t entity_code = DXF_OTHER_ENTITY;  // of entity_name
};


extern ReaderState reader;
extern DxfGroup group;       // the group read last
extern DxfGroupStore store;  // the entity's groups, by code
extern size_t group_length;  // of group.string (the last string group read)

// Fails the file: the message follows the place the reader failed at.
void dxf_fail(int place);
bool group_is(int code, const char* value);

// Opens the file (ASCII, or binary after its sentinel); false with the
// failure set.
bool open_dxf(const char* path);
// The next group into `group`; 0 at the end of the file or when it fails.
int dxf_read_group();
// The group just read, into the store by its code.
void store_group();
// The groups up to the next code 0 group into the store (an application's
// "102 {" ... "102 }" groups passed over); false when the file fails there.
bool read_into_store(int place);

inline double& real_of(int code) { return store.reals[code - 10]; }
inline int16_t& integer_of(int code) { return store.integers[code - 60]; }

}  // namespace dxf_in
