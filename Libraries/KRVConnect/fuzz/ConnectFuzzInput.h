#pragma once

#include <cstddef>
#include <cstdint>

// What the mobile-sharing fuzzers do with one input; the unit tests replay the corpora
// through the same functions.
namespace ConnectFuzz {

// The input as a request head ("METHOD TARGET" then "Name: value" lines) through the checks
// and the parsers of names, hex, the pairing code and the server description.
void headerInput(const std::uint8_t* data, std::size_t size);
// The input as the bytes of one connection to a running server (its receivers writing into a
// temporary folder), read until the server closes it.
void requestInput(const std::uint8_t* data, std::size_t size);
// How many of the connections handed over so far were served (answered or closed by the
// server), for the replay to check that inputs reach the server at all.
int servedConnections();

// The pairing every corpus input is signed with, and the second its clock stands at.
inline constexpr const char* kIdentifier = "F0220000-0000-4000-8000-000000000001";
inline constexpr char kSecret[] = "0123456789abcdef0123456789abcdef";
inline constexpr std::int64_t kTime = 1767225600;

} // namespace ConnectFuzz
