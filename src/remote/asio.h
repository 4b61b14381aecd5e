#pragma once
// Included before any Asio header by the transport's files that use Asio coroutines.

#include <utility>  // Asio 1.74 uses std::exchange without including it

// Asio 1.74 looks for coroutines in <experimental/coroutine> under clang; with libstdc++ they are
// in <coroutine>, which clang 14 supports in C++20.
#if defined(__clang__) && defined(__cpp_impl_coroutine) && __has_include(<coroutine>) && !defined(BOOST_ASIO_HAS_CO_AWAIT)
#define BOOST_ASIO_HAS_CO_AWAIT 1
#endif
