/*
 * Builds and searches a drawing kept as typed records in the virtual heap, linked into circular
 * lists that each have a head record. The db_add_ functions fill a record on the stack and hand it
 * to store_record, which copies it to the heap, appends it to a list and leaves its handle in
 * drawing_db.last_record. Lists and indexes come from db_reset, so db_start has to run before
 * anything is added. A polyline or mesh head must precede its vertices, which count into it until
 * db_add_seqend. Name lookups use hash indexes tied to one list handle and walk the list when the
 * index does not apply.
 */
#include "dxf/core/drawing_db.h"

#include <cstring>
#include <vector>

#include "dxf/core/xlat_strings.h"

DrawingDatabase drawing_db;

namespace {

int read_header(HeapHandle handle, DbRecord& header) { return db_get(handle, header); }

int write_header(HeapHandle handle, const DbRecord& header) { return db_put(handle, header); }

// One link field of a record header, read or written in place (the same use
// of the page as reading or writing the whole header).
int read_link(HeapHandle handle, size_t field, HeapHandle& out) {
  return db_get_part<DbRecord>(handle, field, &out, sizeof out);
}

int write_link(HeapHandle handle, size_t field, HeapHandle value) {
  // The view covers a whole header even though only one field changes, and memcpy puts no
  // alignment demand on the address.
  void* data = vh_view_for_write(handle, sizeof(DbRecord));
  if (!data) return 0;
  std::memcpy(static_cast<unsigned char*>(data) + field, &value, sizeof value);
  return 1;
}

constexpr size_t NEXT_FIELD = offsetof(DbRecord, next);
constexpr size_t PREV_FIELD = offsetof(DbRecord, prev);

// db_link_after of a record that is in no list, once its header has been
// read: the position, the record, the one before the position, the position.
int link_unlinked(HeapHandle record, HeapHandle position) {
  // The old predecessor is fetched first because the last write replaces it. With head H and last
  // record A, adding R at H gives R.next = H, R.prev = A, A.next = R and H.prev = R, so R becomes
  // the tail. In an empty list the predecessor is H itself and both final writes land on H, so no
  // special case is needed.
  HeapHandle before;
  if (!read_link(position, PREV_FIELD, before)) return 0;
  unsigned char* linked = static_cast<unsigned char*>(vh_view_for_write(record, sizeof(DbRecord)));
  if (!linked) return 0;
  std::memcpy(linked + NEXT_FIELD, &position, sizeof position);
  std::memcpy(linked + PREV_FIELD, &before, sizeof before);
  return write_link(before, NEXT_FIELD, record) && write_link(position, PREV_FIELD, record);
}

// Allocates the record, writes it with null links and appends it to `list`.
// The record's page is the most recent once it is written, so reading its
// header back (as db_link_after does first) would change nothing: the links
// are known to be null.
template <class R>
int store_record(R& record, DbRecordType type, HeapHandle list) {
  // Cleared before anything can fail, so after a failed store the field is null and does not name
  // an earlier record.
  drawing_db.last_record = HEAP_NULL;
  record.header = DbRecord{HEAP_NULL, HEAP_NULL, type};
  HeapHandle handle = vh_alloc_copy(&record, sizeof record);
  if (handle == HEAP_NULL || !link_unlinked(handle, list)) return 0;
  drawing_db.last_record = handle;
  return 1;
}

// Gives store_record the `header` member it expects for the types that carry nothing else.
struct BareRecord {
  DbRecord header;
};

int store_bare(DbRecordType type, HeapHandle list) {
  BareRecord record{};
  return store_record(record, type, list);
}

// Names are compared as they are stored, cut to their field.
void stored_name(char out[DB_NAME_SIZE], const char* name) { copy_bounded(out, name, DB_NAME_SIZE); }

// Block-table index: the first entry of each name, by name hash (open
// addressing), so a lookup finds what a walk of the table finds first.
// Used only while it describes the current table.
struct BlockIndex {
  HeapHandle table = HEAP_NULL;
  bool valid = false;
  std::vector<HeapHandle> entries;  // HEAP_NULL: empty slot
  // Runs parallel to `entries`. Keeping the full hash lets a probe skip most other names without
  // reading their records, and lets the table grow without touching the heap.
  std::vector<uint32_t> hashes;
  // Counts filled slots. It stays at or below half the table, so a probe is sure to reach an empty
  // slot and stop.
  size_t used = 0;
};

BlockIndex block_index;

// 32-bit FNV-1a over the bytes up to the terminator. The bytes are taken as unsigned so that
// characters above 127 hash the same whether or not char is signed. db_find_layer repeats this
// calculation inline, and the two must stay identical or layers will be missed.
uint32_t name_hash(const char* name) {
  uint32_t h = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = (h ^ *p) * 16777619u;
  return h;
}

// The slot count must be a power of two, since probes wrap with a mask. A null table leaves the
// index invalid, which sends lookups to the list walk.
void reset_block_index(HeapHandle table) {
  block_index.table = table;
  block_index.valid = table != HEAP_NULL;
  block_index.entries.assign(64, HEAP_NULL);
  block_index.hashes.assign(64, 0);
  block_index.used = 0;
}

// Comparing handles as well as the flag keeps an index made for one table from answering for
// another.
bool block_index_usable() { return block_index.valid && block_index.table == drawing_db.block_table; }

// The slot holding the entry named `name`, or the empty slot where it would
// go; -1 when an entry cannot be read.
long block_index_slot(const char* name, uint32_t hash, DbBlockEntry& entry) {
  // Size minus one acts as a modulo for a power of two: with 64 slots, hash 70 starts at slot 6.
  // On a match `entry` holds the record just read, and db_find_block takes the block handle from
  // it. On an empty slot `entry` may hold another name's record or nothing, so callers must look
  // at the slot first.
  size_t mask = block_index.entries.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    HeapHandle h = block_index.entries[i];
    if (h == HEAP_NULL) return static_cast<long>(i);
    // Different hashes rule out equal stored names, so the heap is read only when the hashes
    // agree.
    if (block_index.hashes[i] != hash) continue;
    if (!db_get(h, entry)) return -1;
    if (strings_equal(entry.name, name)) return static_cast<long>(i);
  }
}

// Doubles the table and places the entries again from their saved hashes. No names are compared,
// because the old table held one entry per name and only a free slot is needed.
void block_index_grow() {
  std::vector<HeapHandle> old_entries;
  std::vector<uint32_t> old_hashes;
  old_entries.swap(block_index.entries);
  old_hashes.swap(block_index.hashes);
  size_t size = old_entries.size() * 2;
  block_index.entries.assign(size, HEAP_NULL);
  block_index.hashes.assign(size, 0);
  for (size_t j = 0; j < old_entries.size(); ++j) {
    if (old_entries[j] == HEAP_NULL) continue;
    // The wider mask can move an entry: hash 70 sat at slot 6 of 64 and belongs at slot 70 of 128.
    size_t i = old_hashes[j] & (size - 1);
    while (block_index.entries[i] != HEAP_NULL) i = (i + 1) & (size - 1);
    block_index.entries[i] = old_entries[j];
    block_index.hashes[i] = old_hashes[j];
  }
}

// A new table entry: indexed when it is the first of its name.
void block_index_add(HeapHandle entry_handle, const char* name) {
  if (!block_index_usable()) {
    // An entry that goes unrecorded makes the index incomplete, so it is dropped for good and
    // stays unused even if its table becomes current again.
    block_index.valid = false;
    return;
  }
  // Grows before the probe, since growing moves slots and would make a slot number found earlier
  // wrong. With 64 slots, 32 names fit; the next call computes 33 * 2 = 66 and doubles the table.
  if ((block_index.used + 1) * 2 > block_index.entries.size()) block_index_grow();
  uint32_t hash = name_hash(name);
  DbBlockEntry entry;
  long slot = block_index_slot(name, hash, entry);
  if (slot < 0) {
    block_index.valid = false;
    return;
  }
  if (block_index.entries[slot] != HEAP_NULL) return;  // a later namesake
  block_index.entries[slot] = entry_handle;
  block_index.hashes[slot] = hash;
  ++block_index.used;
}

// Layer index: the first layer of each name, while it describes the
// current layer list (open addressing, the names held in the index).
struct LayerSlot {
  HeapHandle layer;  // HEAP_NULL: empty slot
  uint32_t hash;
  char name[DB_NAME_SIZE];
};

struct LayerIndex {
  HeapHandle list = HEAP_NULL;
  bool valid = false;
  std::vector<LayerSlot> slots;
  size_t used = 0;
};

LayerIndex layer_index;

// The last name asked for and its layer's number: entities mostly come in
// runs of one layer (a polyline's vertices always). Forgotten whenever the
// layer list changes.
struct LastLayerNumber {
  bool valid = false;
  HeapHandle list = HEAP_NULL;
  int16_t number = 0;
  // Holds the name as the caller gave it, not cut to DB_NAME_SIZE, so a repeat is recognised by a
  // plain comparison.
  char name[256];
};
LastLayerNumber last_layer_number;

void reset_layer_index(HeapHandle list) {
  // A new list numbers its layers from the start again, so a remembered number must not outlive
  // the old list.
  last_layer_number.valid = false;
  layer_index.list = list;
  layer_index.valid = list != HEAP_NULL;
  layer_index.slots.assign(64, LayerSlot{});
  layer_index.used = 0;
}

bool layer_index_usable() { return layer_index.valid && layer_index.list == drawing_db.layer_list; }

// The slot of `name` (a stored name), or the empty slot where it would go.
LayerSlot& layer_slot(const char* name, uint32_t hash) {
  // The probe ends because layer_index_add keeps at least half the slots empty. The returned
  // reference points into the vector and is good only until the slots are reassigned.
  size_t mask = layer_index.slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    LayerSlot& slot = layer_index.slots[i];
    if (slot.layer == HEAP_NULL || (slot.hash == hash && strings_equal(slot.name, name))) return slot;
  }
}

// A new layer: indexed when it is the first of its name.
void layer_index_add(const char* name, HeapHandle layer) {
  last_layer_number.valid = false;
  // Same half-full limit as the block index. The old slots are swapped out first, so layer_slot
  // already probes the enlarged table while they are put back.
  if ((layer_index.used + 1) * 2 > layer_index.slots.size()) {
    std::vector<LayerSlot> old;
    old.swap(layer_index.slots);
    layer_index.slots.assign(old.size() * 2, LayerSlot{});
    for (const LayerSlot& slot : old)
      if (slot.layer != HEAP_NULL) layer_slot(slot.name, slot.hash) = slot;
  }
  uint32_t hash = name_hash(name);
  // Taken after any growth, which would have left the reference dangling.
  LayerSlot& slot = layer_slot(name, hash);
  if (slot.layer != HEAP_NULL) return;  // a later namesake
  slot.layer = layer;
  slot.hash = hash;
  copy_bounded(slot.name, name, sizeof slot.name);
  ++layer_index.used;
}

}  // namespace

int is_null_handle(HeapHandle handle) { return handle == HEAP_NULL ? 1 : 0; }

// Gives 0 for an unknown type, which db_new_record takes as a refusal. A new record type needs a
// case here before db_new_record can make it.
uint32_t record_size_for_type(int type) {
  switch (type) {
    case DB_LIST_HEAD:
    case DB_SEQEND:
    case DB_HIDDEN_END:
    case DB_END_BLOCK: return sizeof(DbRecord);
    case DB_POINT: return sizeof(DbPoint);
    case DB_VERTEX: return sizeof(DbVertex);
    case DB_LINE: return sizeof(DbLine);
    case DB_POLYLINE: return sizeof(DbPolyline);
    case DB_HIDDEN_START: return sizeof(DbHiddenStart);
    case DB_ARC: return sizeof(DbArc);
    case DB_TEXT: return sizeof(DbText);
    case DB_BLOCK: return sizeof(DbBlock);
    case DB_INSERT: return sizeof(DbInsert);
    case DB_DIMENSION: return sizeof(DbDimension);
    case DB_LAYER: return sizeof(DbLayer);
    case DB_BLOCK_ENTRY: return sizeof(DbBlockEntry);
    default: return 0;
  }
}

// Makes a record that is in no list, with only its header filled in. The caller writes the
// remaining fields and links it.
HeapHandle db_new_record(int type) {
  uint32_t size = record_size_for_type(type);
  if (size == 0) return HEAP_NULL;
  HeapHandle handle = vh_alloc(size);  // zero-filled: links null
  if (handle == HEAP_NULL) return HEAP_NULL;
  DbRecord header{HEAP_NULL, HEAP_NULL, static_cast<int16_t>(type)};
  return write_header(handle, header) ? handle : HEAP_NULL;
}

HeapHandle db_new_list() {
  HeapHandle head = db_new_record(DB_LIST_HEAD);
  if (head == HEAP_NULL) return HEAP_NULL;
  // The head points at itself both ways. That is what db_is_empty tests for, and it lets linking
  // and unlinking work without null neighbours.
  DbRecord header{head, head, DB_LIST_HEAD};
  return write_header(head, header) ? head : HEAP_NULL;
}

// Places the record directly in front of `position` in next order; passing a list head therefore
// appends at the tail. A record with either link set is refused, because linking it again would
// leave its old neighbours pointing at it.
int db_link_after(HeapHandle record, HeapHandle position) {
  // The same uses of the pages, in the same order, as reading and writing
  // the three headers whole: the record, the position, the record, the one
  // before the position, the position.
  DbRecord r;
  if (!read_header(record, r) || r.next != HEAP_NULL || r.prev != HEAP_NULL) return 0;
  return link_unlinked(record, position);
}

// Succeeds without change on a record that is in no list, so it can be repeated.
int db_unlink(HeapHandle record) {
  DbRecord r;
  if (!read_header(record, r)) return 0;
  if (r.next == HEAP_NULL && r.prev == HEAP_NULL) return 1;
  // The neighbours are joined to each other. If the record was alone, both are the head, which
  // ends up pointing at itself again.
  if (!write_link(r.prev, NEXT_FIELD, r.next)) return 0;
  if (!write_link(r.next, PREV_FIELD, r.prev)) return 0;
  // Null links mark the record as free to be linked again, which db_link_after checks.
  r.next = r.prev = HEAP_NULL;
  return write_header(record, r);
}

// Releases the storage without touching the links, so a record still in a list has to go through
// db_unlink first.
int db_free_record(HeapHandle record) { return vh_free(record); }

// A null or unreadable list counts as empty.
int db_is_empty(HeapHandle list) {
  HeapHandle next;
  if (list == HEAP_NULL || !read_link(list, NEXT_FIELD, next)) return 1;
  return next == list ? 1 : 0;
}

// The last record leads back to the head, so a walk starts at db_next(head) and ends when the head
// returns. Null means the record could not be read, and walkers must test for it or they would not
// stop at the head.
HeapHandle db_next(HeapHandle record) {
  HeapHandle next;
  if (record == HEAP_NULL || !read_link(record, NEXT_FIELD, next)) return HEAP_NULL;
  return next;
}

// Given a list head, this yields the last record, or the head itself when the list is empty.
HeapHandle db_prev(HeapHandle record) {
  HeapHandle prev;
  if (record == HEAP_NULL || !read_link(record, PREV_FIELD, prev)) return HEAP_NULL;
  return prev;
}

int db_record_type(HeapHandle record) {
  int16_t type;
  if (record == HEAP_NULL || !db_get_part<DbRecord>(record, offsetof(DbRecord, type), &type, sizeof type))
    return -1;
  return type;
}

int db_add_point(const Point3& position, int16_t pen, int16_t layer, HeapHandle list) {
  DbPoint r{};
  r.layer = layer;
  r.position = position;
  r.pen = pen;
  return store_record(r, DB_POINT, list);
}

// Needs a current polyline, set by db_add_polyline or db_add_mesh; with none, the result is 0.
int db_add_vertex(const Point3& position, double bulge, int16_t vertex_kind, HeapHandle list) {
  DbVertex r{};
  r.position = position;
  r.bulge = bulge;
  r.vertex_kind = vertex_kind;
  if (!store_record(r, DB_VERTEX, list)) return 0;
  // The head's count, read and written in place (one use of its page, as
  // reading and writing the whole head).
  if (drawing_db.current_polyline == HEAP_NULL) return 0;
  void* head = vh_view_for_write(drawing_db.current_polyline, sizeof(DbPolyline));
  if (!head) return 0;
  // Kind 0 raises plain_count and any other kind raises extra_count, so the head tells the two
  // sorts of vertex apart.
  size_t field = vertex_kind != 0 ? offsetof(DbPolyline, extra_count) : offsetof(DbPolyline, plain_count);
  int16_t count;
  std::memcpy(&count, static_cast<unsigned char*>(head) + field, sizeof count);
  ++count;
  std::memcpy(static_cast<unsigned char*>(head) + field, &count, sizeof count);
  return 1;
}

int db_add_line(const Point3& start, const Point3& end, int16_t pen, int16_t line_type,
                int16_t layer, HeapHandle list) {
  DbLine r{};
  r.start = start;
  r.end = end;
  r.pen = pen;
  r.line_type = line_type;
  r.layer = layer;
  return store_record(r, DB_LINE, list);
}

// A polyline or mesh head becomes the current polyline its vertices count into.
static int add_polyline_head(DbPolyline& r, int16_t pen, int16_t line_type, int16_t layer,
                             HeapHandle list) {
  r.pen = pen;
  r.line_type = line_type;
  r.layer = layer;
  if (!store_record(r, DB_POLYLINE, list)) return 0;
  // store_record has just left the head's handle in last_record. It is copied here because each
  // vertex stored next replaces last_record.
  drawing_db.current_polyline = drawing_db.last_record;
  return 1;
}

int db_add_polyline(int16_t kind, const Point3& extrusion, double thickness, int16_t closed,
                    int16_t pen, int16_t line_type, int16_t layer, HeapHandle list) {
  DbPolyline r{};
  r.kind = kind;
  r.extrusion = extrusion;
  r.thickness = thickness;
  // A polyline has one closed flag and it goes in closed_m; closed_n, the grid sizes and is_mesh
  // stay 0 from the initialiser.
  r.closed_m = closed;
  return add_polyline_head(r, pen, line_type, layer, list);
}

int db_add_mesh(int16_t kind, int16_t grid_m, int16_t grid_n, int16_t control_m,
                int16_t control_n, int16_t closed_m, int16_t closed_n, int16_t pen,
                int16_t line_type, int16_t layer, HeapHandle list) {
  DbPolyline r{};
  // Tells a mesh from a plain polyline, as both are stored as DB_POLYLINE. Extrusion and thickness
  // are not parameters here and stay zero.
  r.is_mesh = 1;
  r.kind = kind;
  r.grid_m = grid_m;
  r.grid_n = grid_n;
  r.control_m = control_m;
  r.control_n = control_n;
  r.closed_m = closed_m;
  r.closed_n = closed_n;
  return add_polyline_head(r, pen, line_type, layer, list);
}

int db_add_seqend(HeapHandle list) {
  // Ends the counting before the store, so later vertices cannot be added to the finished polyline
  // even if this record fails to store.
  drawing_db.current_polyline = HEAP_NULL;
  return store_bare(DB_SEQEND, list);
}

// The minor radius comes before the major one here, the reverse of their order in DbArc. Both are
// doubles, so the compiler will not notice a swapped call.
int db_add_arc(const Point3& centre, const Point3& normal, double thickness, double minor_radius,
               double major_radius, const Point3& axis_point, double start_angle,
               double end_angle, int16_t pen, int16_t line_type, int16_t layer, HeapHandle list) {
  DbArc r{};
  r.pen = pen;
  r.line_type = line_type;
  r.layer = layer;
  r.centre = centre;
  r.axis_point = axis_point;
  r.normal = normal;
  r.major_radius = major_radius;
  r.minor_radius = minor_radius;
  r.start_angle = start_angle;
  r.end_angle = end_angle;
  r.thickness = thickness;
  return store_record(r, DB_ARC, list);
}

int db_add_text(const char* text, double height, double width, double third_size,
                const Point3& start, const Point3& end, int16_t justification, int16_t pen,
                int16_t line_type, int16_t layer, HeapHandle list) {
  // Text with nothing visible is skipped and still reported as success. Callers that want the
  // record must check last_record for null and not rely on the result alone.
  if (!has_visible_char(text)) {
    drawing_db.last_record = HEAP_NULL;
    return 1;
  }
  DbText r{};
  r.pen = pen;
  r.line_type = line_type;
  r.layer = layer;
  r.height = height;
  r.width = width;
  r.third_size = third_size;
  r.start = start;
  r.end = end;
  copy_bounded(r.text, text, sizeof r.text);
  r.justification = justification;
  return store_record(r, DB_TEXT, list);
}

int db_add_block(const char* name, const Point3& base, int16_t pen, int16_t line_type,
                 int16_t layer, HeapHandle list) {
  DbBlock r{};
  r.pen = pen;
  r.line_type = line_type;
  stored_name(r.name, name);
  r.base = base;
  // The box starts inside out, with its minimum above its maximum, so the first point taken in by
  // min and max sets both: x = 5 replaces 1e300 and -1e300 alike.
  r.extents_min = Point3{1e300, 1e300, 1e300};
  r.extents_max = Point3{-1e300, -1e300, -1e300};
  r.layer = layer;
  if (!store_record(r, DB_BLOCK, list)) return 0;
  // Saved because storing the table entry below moves last_record on to that entry; it is put back
  // before returning.
  HeapHandle block = drawing_db.last_record;
  drawing_db.current_block = block;
  // Blocks take cache rows directly until all are filled. From then on only db_find_block changes
  // the rows, by replacing them.
  if (drawing_db.block_cache_rows < DB_BLOCK_CACHE_ROWS) {
    DbBlockCacheRow& row = drawing_db.block_cache[drawing_db.block_cache_rows++];
    row.block = block;
    stored_name(row.name, name);
  }
  DbBlockEntry entry{};
  entry.block = block;
  stored_name(entry.name, name);
  int stored = store_record(entry, DB_BLOCK_ENTRY, drawing_db.block_table);
  if (stored)
    block_index_add(drawing_db.last_record, entry.name);
  else
    block_index.valid = false;
  drawing_db.last_record = block;
  return stored;
}

int db_end_block(HeapHandle list) {
  drawing_db.current_block = HEAP_NULL;
  return store_bare(DB_END_BLOCK, list);
}

int db_add_insert(const char* block_name, const Point3& position, double scale_x,
                  double scale_y, double scale_z, double rotation, double further_1,
                  double further_2, int16_t pen, int16_t line_type, int16_t layer,
                  HeapHandle list) {
  (void)further_1;  // always stored as 0
  (void)further_2;
  DbInsert r{};
  r.pen = pen;
  r.line_type = line_type;
  r.layer = layer;
  // Cut by the same rule as block names, so a long name still matches its block. The name is not
  // looked up here, so an insert can be stored before its block.
  stored_name(r.block_name, block_name);
  r.position = position;
  r.scale_x = scale_x;
  r.scale_y = scale_y;
  r.scale_z = scale_z;
  r.rotation = rotation;
  return store_record(r, DB_INSERT, list);
}

int db_add_dimension(int16_t kind, const double points[14], double text_height, double angle,
                     const char* text, int16_t pen, int16_t line_type, int16_t layer,
                     HeapHandle list) {
  DbDimension r{};
  r.pen = pen;
  r.line_type = line_type;
  r.layer = layer;
  r.kind = kind;
  // The array parameter is really a pointer, so the caller must supply all 14 values.
  for (int i = 0; i < 14; ++i) r.points[i] = points[i];
  copy_bounded(r.text, text, sizeof r.text);
  r.text_height = text_height;
  r.angle = angle;
  return store_record(r, DB_DIMENSION, list);
}

int db_add_hidden_start(int16_t value_1, int16_t value_2, HeapHandle list) {
  DbHiddenStart r{};
  r.value_1 = value_1;
  r.value_2 = value_2;
  return store_record(r, DB_HIDDEN_START, list);
}

int db_add_hidden_end(HeapHandle list) { return store_bare(DB_HIDDEN_END, list); }

int db_add_layer(const char* name, int16_t colour, int16_t line_type, int16_t visible) {
  DbLayer r{};
  stored_name(r.name, name);
  // Numbers start at 1 after a reset and stay consecutive, because the count is raised only once
  // the layer is stored. Nothing checks for an existing name: a second layer of the same name gets
  // its own number, while the index keeps the first.
  r.number = static_cast<int16_t>(drawing_db.layer_count + 1);
  r.colour = colour;
  r.line_type = line_type;
  r.visible = visible;
  if (!store_record(r, DB_LAYER, drawing_db.layer_list)) {
    layer_index.valid = false;
    return 0;
  }
  if (layer_index_usable())
    layer_index_add(r.name, drawing_db.last_record);
  else
    layer_index.valid = false;
  ++drawing_db.layer_count;
  return 1;
}

// Finds the layer or makes it, so a lookup can add to the layer list and change
// drawing_db.last_record. Callers that need the previous last_record must save it first.
HeapHandle db_find_layer(const char* name) {
  if (layer_index_usable()) {
    // The stored name (cut to its field) is a prefix of `name`: looked up
    // without copying it.
    size_t n = strnlen(name, DB_NAME_SIZE - 1);
    // The same hash as name_hash, stopped after n bytes so that it equals the hash of the cut
    // name.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
    size_t mask = layer_index.slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const LayerSlot& slot = layer_index.slots[i];
      if (slot.layer == HEAP_NULL) break;
      // The terminator test rejects longer names: looking for WALL gives n = 4, and a slot holding
      // WALLS has S at index 4.
      if (slot.hash == hash && std::memcmp(slot.name, name, n) == 0 && slot.name[n] == '\0') return slot.layer;
    }
  }
  char wanted[DB_NAME_SIZE];
  stored_name(wanted, name);
  if (layer_index_usable()) {
    const LayerSlot& slot = layer_slot(wanted, name_hash(wanted));
    if (slot.layer != HEAP_NULL) return slot.layer;
  } else {
    HeapHandle head = drawing_db.layer_list;
    for (HeapHandle h = db_next(head); h != head; h = db_next(h)) {
      DbLayer layer;
      // A read failure ends the search with null. Going on to create the layer could duplicate one
      // further along the list.
      if (h == HEAP_NULL || !db_get(h, layer)) return HEAP_NULL;
      if (strings_equal(layer.name, wanted)) return h;
    }
  }
  // The same colour and line type that db_layer_attributes reports for a number it does not find.
  if (!db_add_layer(wanted, 7, 0, 1)) return HEAP_NULL;
  return drawing_db.last_record;
}

int16_t db_layer_number(const char* name) {
  LastLayerNumber& last = last_layer_number;
  // Only names of up to 255 characters are remembered, which leaves room for the terminator in the
  // copy below.
  const bool cacheable = layer_index_usable() && strnlen(name, sizeof last.name) < sizeof last.name;
  if (cacheable && last.valid && last.list == drawing_db.layer_list && std::strcmp(last.name, name) == 0)
    return last.number;
  int16_t number;
  HeapHandle h = db_find_layer(name);
  // Falls back to 1, the number of the first layer, so callers get a number but no sign of the
  // failure.
  if (h == HEAP_NULL || !db_get_part<DbLayer>(h, offsetof(DbLayer, number), &number, sizeof number)) return 1;
  // Looked up again, since finding it may have made the layer.
  if (cacheable && layer_index_usable()) {
    std::strcpy(last.name, name);
    last.list = drawing_db.layer_list;
    last.number = number;
    last.valid = true;
  }
  return number;
}

// Walks the list, as the indexes go by name only. An unknown number succeeds with colour 7 and
// line type 0; the result is 0 only when a layer cannot be read, and the outputs are then
// untouched.
int db_layer_attributes(int16_t number, int16_t& colour_out, int16_t& line_type_out) {
  HeapHandle head = drawing_db.layer_list;
  for (HeapHandle h = db_next(head); h != head; h = db_next(h)) {
    DbLayer layer;
    if (h == HEAP_NULL || !db_get(h, layer)) return 0;
    if (layer.number == number) {
      colour_out = layer.colour;
      line_type_out = layer.line_type;
      return 1;
    }
  }
  colour_out = 7;
  line_type_out = 0;
  return 1;
}

// Tries the cache rows, then the index or a walk of the table, and puts what it finds there into
// the cache. Null covers an empty name, an unknown block and a failed read alike.
HeapHandle db_find_block(const char* name) {
  if (name == nullptr || name[0] == '\0') return HEAP_NULL;
  char wanted[DB_NAME_SIZE];
  stored_name(wanted, name);
  for (int i = 0; i < drawing_db.block_cache_rows; ++i)
    if (strings_equal(drawing_db.block_cache[i].name, wanted)) return drawing_db.block_cache[i].block;
  DbBlockEntry entry;
  bool found = false;
  if (block_index_usable()) {
    long slot = block_index_slot(wanted, name_hash(wanted), entry);
    if (slot < 0) return HEAP_NULL;
    found = block_index.entries[slot] != HEAP_NULL;
  } else {
    HeapHandle head = drawing_db.block_table;
    for (HeapHandle h = db_next(head); h != head; h = db_next(h)) {
      if (h == HEAP_NULL || !db_get(h, entry)) return HEAP_NULL;
      if ((found = strings_equal(entry.name, wanted))) break;
    }
  }
  if (!found) return HEAP_NULL;
  // Rows are replaced in turn: with 100 rows, row 99 is followed by row 0. The test also keeps the
  // modulo from dividing by zero.
  if (drawing_db.block_cache_rows > 0) {
    DbBlockCacheRow& row = drawing_db.block_cache[drawing_db.block_cache_next];
    row.block = entry.block;
    stored_name(row.name, wanted);
    drawing_db.block_cache_next = (drawing_db.block_cache_next + 1) % drawing_db.block_cache_rows;
  }
  return entry.block;
}

int16_t db_layer_count() { return drawing_db.layer_count; }

namespace {
struct LinetypeName {
  const char* name;
  int16_t number;
};
// Several names may share a number, so converting to a number and back can change the name: HIDDEN
// gives 5, and 5 gives P_6.
constexpr LinetypeName LINETYPES_BY_NAME[] = {
    {"CONTINUOUS", 0}, {"P_1", 0},    {"P_2", 1},     {"P_3", 2},      {"P_4", 3},
    {"P_5", 4},        {"P_6", 5},    {"P_7", 6},     {"P_8", 7},      {"P_9", 8},
    {"P_10", 9},       {"P_11", 10},  {"HIDDEN", 5},  {"DASHED", 6},   {"DASHDOT", 7},
    {"PHANTOM", 7},    {"BORDER", 8}, {"DIVIDE", 8},  {"CENTER", 9},   {"DOT", 10},
};
// Indexed by line type number, so the order matters and the 0 to 10 range check in linetype_name
// must follow its length.
constexpr const char* LINETYPE_NAMES[] = {"CONTINUOUS", "P_2", "P_3", "P_4", "P_5", "P_6",
                                          "P_7",        "P_8", "P_9", "P_10", "P_11"};
}  // namespace

int16_t linetype_from_name(const char* name) {
  if (name[0] == '\0') return 0;  // no entry has an empty name
  for (const LinetypeName& entry : LINETYPES_BY_NAME)
    if (strings_equal(entry.name, name)) return entry.number;
  return 0;
}

void linetype_name(int number, char out[DB_NAME_SIZE]) {
  const char* name = number >= 0 && number <= 10 ? LINETYPE_NAMES[number] : "CONTINUOUS";
  copy_bounded(out, name, DB_NAME_SIZE);
}

// The new frame keeps the old top as its `next`. `stack` moves only after the allocation succeeds,
// so a failure leaves the caller's stack as it was.
int push_transform(HeapHandle& stack, HeapHandle return_to, const Matrix4& matrix) {
  TransformFrame frame{stack, return_to, matrix};
  HeapHandle frame_handle = vh_alloc_copy(&frame, sizeof frame);
  if (frame_handle == HEAP_NULL) return 0;
  stack = frame_handle;
  return 1;
}

int pop_transform(HeapHandle& stack, HeapHandle& return_to_out, Matrix4& matrix_out) {
  TransformFrame frame;
  if (stack == HEAP_NULL || !db_get(stack, frame)) return 0;
  return_to_out = frame.return_to;
  matrix_out = frame.matrix;
  // The frame was copied out above, so its `next` is still at hand after the storage is freed.
  vh_free(stack);
  stack = frame.next;
  return 1;
}

// Frees nothing itself; db_start and db_clear prepare the heap first. The indexes are reset after
// the lists exist because each one records the handle of its list. All the state is set even if a
// list could not be made, and the result is then 0.
int db_reset() {
  DrawingDatabase& db = drawing_db;
  db.block_table = db_new_list();
  db.block_list = db_new_list();
  db.entity_list = db_new_list();
  db.layer_list = db_new_list();
  db.current_block = db.current_polyline = db.last_record = HEAP_NULL;
  db.block_cache_rows = db.block_cache_next = 0;
  reset_block_index(db.block_table);
  reset_layer_index(db.layer_list);
  db.layer_count = 0;
  init_extents();
  return db.block_table && db.block_list && db.entity_list && db.layer_list ? 1 : 0;
}

int db_start() { return vh_init() ? db_reset() : 0; }

int db_clear() { return vh_reset() ? db_reset() : 0; }
