#pragma once
// The MiniFAT: the chains of the 64-byte mini sectors of streams smaller than
// the mini stream cut-off, which live inside the root entry's mini stream.

#include <cstdint>
#include <istream>
#include <vector>

#include "xls/ole2/ole2_fat.h"
#include "xls/ole2/ole2_header.h"

namespace xls::ole2 {

class Ole2MiniFAT {
 public:
  explicit Ole2MiniFAT(const Ole2Header& header) : header_(header) {}

  // Loads `csectMiniFat` sectors along the FAT chain from `sectMiniFatStart`.
  // A chain that ends early, loops or leaves the FAT throws "Error reading
  // Excel records. File invalid".
  void Load(std::istream& stream, const Ole2FAT& fat);

  // Entry `sect`; an index outside the table throws "Error reading Excel records. File invalid".
  uint32_t GetNextSector(uint32_t sect) const;
  // The mini sector holding block `sect_ofs` of the chain from `start_sect`
  // (walked from the start every time; small streams are short).
  uint32_t FindSector(uint32_t start_sect, int64_t sect_ofs) const;

  size_t Count() const { return entries_.size(); }
  const std::vector<uint32_t>& Entries() const { return entries_; }

 private:
  const Ole2Header& header_;
  std::vector<uint32_t> entries_;
};

}  // namespace xls::ole2
