// Member names of an archive, as outside input: the checks that refuse an
// archive and the masks that select members. Inside the archiver only.
#pragma once
#ifndef ZB_HOST_INTERNAL
#error "host/lha/internal/lha_names.h is inside the host layer; programs use host/lha/lha.h"
#endif
#include <string>
#include <vector>

struct _LHAFileHeader;

struct LhaMember {
  std::vector<std::string> components;  // DOS components, as stored
  bool is_dir = false;
  std::string shown;                    // "DIR\NAME" for messages
};

// Splits a header's name into DOS components. False, with `why` set, for an
// absolute name, a drive, "..", an empty component, a link or device, or a
// component that is no 8.3 DOS name.
bool lha_member_of(const _LHAFileHeader* header, LhaMember& member, std::string& why);

// DOS wildcards without case. A mask without '\' matches the member's name
// in any directory; with '\' it matches the whole path, component by
// component. A mask that is no valid DOS pattern matches nothing.
bool lha_masks_select(const std::vector<std::string>& masks, const LhaMember& member);
