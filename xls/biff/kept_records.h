#pragma once
// Records outside the export road: drawing, chart, conditional-format,
// hyperlink, shared-formula and printer records. They are kept with their
// bodies and CONTINUE chains and written back unchanged; each has its own
// class so that owners can tell them apart.

#include <cstdint>
#include <memory>
#include <vector>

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

// PLS (0x004D): printer driver data (u16 environment, then driver bytes).
class PlsRecord final : public KeptRecord<PlsRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// OBJ (0x005D): a drawing object.
class ObjRecord final : public KeptRecord<ObjRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// TXO (0x01B6): text of a drawing object.
class TXORecord final : public KeptRecord<TXORecord> {
 public:
  using KeptRecord::KeptRecord;
};

// MSODRAWINGGROUP (0x00EB): the workbook's drawing group data.
class DrawingGroupRecord final : public KeptRecord<DrawingGroupRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// MSODRAWING (0x00EC): a sheet's drawing data.
class DrawingRecord final : public KeptRecord<DrawingRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// Chart BEGIN (0x1033), END (0x1034) and AI (0x1051).
class BeginRecord final : public KeptRecord<BeginRecord> {
 public:
  using KeptRecord::KeptRecord;
};
class EndRecord final : public KeptRecord<EndRecord> {
 public:
  using KeptRecord::KeptRecord;
};
class ChartAIRecord final : public KeptRecord<ChartAIRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// CONDFMT (0x01B0) and CF (0x01B1): conditional formats.
class CondFmtRecord final : public KeptRecord<CondFmtRecord> {
 public:
  using KeptRecord::KeptRecord;
};
class CFRecord final : public KeptRecord<CFRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// HLINKTOOLTIP (0x0800): the screen tip of the hyperlink before it.
class ScreenTipRecord final : public KeptRecord<ScreenTipRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// HLINK (0x01B8): a hyperlink; owns the HLINKTOOLTIP record that followed it
// and writes it right after itself.
class HLinkRecord final : public BaseRecord {
 public:
  using BaseRecord::BaseRecord;
  HLinkRecord(const HLinkRecord& other);
  // The HLINKTOOLTIP record that followed, or nullptr.
  BaseRecord* ScreenTip() const { return screen_tip_.get(); }
  // Takes the HLINKTOOLTIP record; anything else, or a second one, is
  // "Error reading Excel records. File invalid".
  void AttachFollower(std::unique_ptr<BaseRecord> follower) override;
  void SaveToStream(ByteWriter& workbook) override;
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;

 protected:
  std::unique_ptr<BaseRecord> DoCopyTo() const override;

 private:
  std::unique_ptr<BaseRecord> screen_tip_;
};

// SHRFMLA (0x04BC): a shared formula.
class ShrFmlaRecord final : public KeptRecord<ShrFmlaRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// ARRAY (0x0221) and TABLE (0x0236): normally followers of a FORMULA record.
class ArrayRecord final : public KeptRecord<ArrayRecord> {
 public:
  using KeptRecord::KeptRecord;
};
class TableRecord final : public KeptRecord<TableRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// NOTE (0x001C): a cell comment; row and column at 0 and 2.
class NoteRecord final : public KeptRecord<NoteRecord, BaseRowColRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// VERTICALPAGEBREAKS (0x001A) and HORIZONTALPAGEBREAKS (0x001B).
class VPageBreakRecord final : public KeptRecord<VPageBreakRecord> {
 public:
  using KeptRecord::KeptRecord;
};
class HPageBreakRecord final : public KeptRecord<HPageBreakRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// MERGECELLS (0x00E5).
class CellMergingRecord final : public KeptRecord<CellMergingRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// DVAL (0x01B2): data validation header.
class DValRecord final : public KeptRecord<DValRecord> {
 public:
  using KeptRecord::KeptRecord;
};

// OBPROJ (0x00D3): the workbook holds macros.
class ObProjRecord final : public KeptRecord<ObProjRecord> {
 public:
  using KeptRecord::KeptRecord;
};

}  // namespace xls::biff
