#pragma once
// The base of the records kept with their bodies and CONTINUE chains and
// written back unchanged: each has its own class so that owners can tell
// them apart.

#include <memory>

#include "xls/biff/records.h"

namespace xls::biff {

// Gives a record class a DoCopyTo that copies its own type.
template <typename Derived, typename Base = BaseRecord>
class KeptRecord : public Base {
 public:
  using Base::Base;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
};

}  // namespace xls::biff
