#pragma once
// Whether the code is built with the address checker or the thread checker (QV_ADDRESS_CHECKER,
// QV_THREAD_CHECKER: 1 or 0). GCC says so with __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__; clang 14
// defines neither and answers only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QV_ADDRESS_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ADDRESS_CHECKER 1
#endif
#endif
#ifndef QV_ADDRESS_CHECKER
#define QV_ADDRESS_CHECKER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define QV_THREAD_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_THREAD_CHECKER 1
#endif
#endif
#ifndef QV_THREAD_CHECKER
#define QV_THREAD_CHECKER 0
#endif
