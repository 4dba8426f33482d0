#pragma once

#include <cstdint>
#include <string_view>

namespace vantu::FileLogger2
{
// The current layout: signature, protocol byte, XML length (signed 32-bit), XML, first
// timestamp (signed 64-bit), then records up to the end of the file. Little-endian throughout.
constexpr std::string_view kSignature = "BRNCR4-FileLogger2";
constexpr std::uint8_t kProtocol = 1;
// Bits 0-31 and 32-47 of the time offset, the uid, the status.
constexpr int kRecordSize = 9;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << 48) - 1;

// The older layout, without signature and protocol: each record is one 64-bit word holding the
// time offset in bits 0-44, the uid in bits 45-60 and the status in bits 61-63.
constexpr int kPackedRecordSize = 8;
constexpr int kPackedUidShift = 45;
constexpr int kPackedStatusShift = 61;
constexpr std::uint64_t kPackedOffsetMask = (std::uint64_t{1} << kPackedUidShift) - 1;
}  // namespace vantu::FileLogger2
