#pragma once
// Token ids of a parsed expression (the byte that starts each token). An
// operand token comes in three classes: the base id is the reference class,
// +0x20 the value class and +0x40 the array class.

#include <cstdint>

namespace xls::formula {

inline constexpr uint8_t kPtgExp = 0x01;
inline constexpr uint8_t kPtgTbl = 0x02;
inline constexpr uint8_t kPtgAdd = 0x03;
inline constexpr uint8_t kPtgSub = 0x04;
inline constexpr uint8_t kPtgMul = 0x05;
inline constexpr uint8_t kPtgDiv = 0x06;
inline constexpr uint8_t kPtgPower = 0x07;
inline constexpr uint8_t kPtgConcat = 0x08;
inline constexpr uint8_t kPtgLt = 0x09;
inline constexpr uint8_t kPtgLe = 0x0A;
inline constexpr uint8_t kPtgEq = 0x0B;
inline constexpr uint8_t kPtgGe = 0x0C;
inline constexpr uint8_t kPtgGt = 0x0D;
inline constexpr uint8_t kPtgNe = 0x0E;
inline constexpr uint8_t kPtgIsect = 0x0F;
inline constexpr uint8_t kPtgUnion = 0x10;
inline constexpr uint8_t kPtgRange = 0x11;
inline constexpr uint8_t kPtgUplus = 0x12;
inline constexpr uint8_t kPtgUminus = 0x13;
inline constexpr uint8_t kPtgPercent = 0x14;
inline constexpr uint8_t kPtgParen = 0x15;
inline constexpr uint8_t kPtgMissArg = 0x16;
inline constexpr uint8_t kPtgStr = 0x17;
inline constexpr uint8_t kPtgAttr = 0x19;
inline constexpr uint8_t kPtgErr = 0x1C;
inline constexpr uint8_t kPtgBool = 0x1D;
inline constexpr uint8_t kPtgInt = 0x1E;
inline constexpr uint8_t kPtgNum = 0x1F;

// Operand and function tokens, reference class.
inline constexpr uint8_t kPtgArray = 0x20;
inline constexpr uint8_t kPtgFunc = 0x21;
inline constexpr uint8_t kPtgFuncVar = 0x22;
inline constexpr uint8_t kPtgName = 0x23;
inline constexpr uint8_t kPtgRef = 0x24;
inline constexpr uint8_t kPtgArea = 0x25;
inline constexpr uint8_t kPtgMemArea = 0x26;
inline constexpr uint8_t kPtgMemErr = 0x27;
inline constexpr uint8_t kPtgMemNoMem = 0x28;
inline constexpr uint8_t kPtgMemFunc = 0x29;
inline constexpr uint8_t kPtgRefErr = 0x2A;
inline constexpr uint8_t kPtgAreaErr = 0x2B;
inline constexpr uint8_t kPtgRefN = 0x2C;
inline constexpr uint8_t kPtgAreaN = 0x2D;
inline constexpr uint8_t kPtgMemAreaN = 0x2E;
inline constexpr uint8_t kPtgMemNoMemN = 0x2F;
inline constexpr uint8_t kPtgNameX = 0x39;
inline constexpr uint8_t kPtgRef3d = 0x3A;
inline constexpr uint8_t kPtgArea3d = 0x3B;
inline constexpr uint8_t kPtgRefErr3d = 0x3C;
inline constexpr uint8_t kPtgAreaErr3d = 0x3D;

// tAttr kinds (the byte after 0x19).
inline constexpr uint8_t kAttrVolatile = 0x01;
inline constexpr uint8_t kAttrIf = 0x02;
inline constexpr uint8_t kAttrChoose = 0x04;
inline constexpr uint8_t kAttrGoto = 0x08;
inline constexpr uint8_t kAttrSum = 0x10;
inline constexpr uint8_t kAttrBaxcel = 0x20;
inline constexpr uint8_t kAttrSpace = 0x40;

// Token classes.
enum class TokenClass : uint8_t { kReference = 0x00, kValue = 0x20, kArray = 0x40 };

// The reference-class id of an operand token (0x44 and 0x64 give 0x24).
inline constexpr uint8_t BaseId(uint8_t id) { return id >= 0x20 ? static_cast<uint8_t>((id & 0x1F) | 0x20) : id; }
inline constexpr uint8_t WithClass(uint8_t base_id, TokenClass token_class) {
  return static_cast<uint8_t>(base_id + static_cast<uint8_t>(token_class));
}

// Flags of a reference's column field.
inline constexpr uint16_t kColRelative = 0x4000;
inline constexpr uint16_t kRowRelative = 0x8000;
inline constexpr uint16_t kColMask = 0x00FF;

}  // namespace xls::formula
