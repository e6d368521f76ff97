#pragma once
// The layout table in text form, in pieces (a null pointer ends the list). Generated into the build
// tree by tools/ownerdata/ownerdata.py --layouts.

namespace veritan::gen {

extern const char* const kLayoutChunks[];

} // namespace veritan::gen
