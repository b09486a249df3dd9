// Whether the programs under test are built with AddressSanitizer, whose
// shadow memory takes terabytes of address space: an address-space limit
// then measures the sanitizer, not the tool.
#pragma once

namespace hillcast::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace hillcast::testing
