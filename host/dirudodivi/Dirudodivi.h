#pragma once
/* The GB <-> BIG5 conversion library that the module's translator loads at run time
 * (libDirudodivi.so, standing in for the suite's Dirudodivi.dll).
 *
 * Both procedures convert `length` bytes of text at `source`, GB (code page 936) to BIG5 (950)
 * or back, changing simplified characters into their traditional Taiwan-standard forms and
 * back without changing the vocabulary. A character with no form in the target code page
 * keeps the system conversion's fallback: the original character when the target page holds
 * it, else '?'; each byte that is not a character of the source page becomes '?'.
 *
 * The result goes to `target` when it fits in `capacity` bytes; the return value is always
 * the result's length, so a caller whose buffer was too small calls again with a larger one.
 * No terminating zero is written. -1 means the conversion cannot run at all (its OpenCC data
 * is missing, or a negative length was passed).
 *
 *   long n = GBtoBIG5(gb, gbLength, buffer, sizeof buffer);
 *   if (n > (long)sizeof buffer) { ...allocate n bytes and call again... }
 */

#ifdef __cplusplus
extern "C" {
#endif

typedef long (*DirudodiviProc)(const char* source, long length, char* target, long capacity);

__attribute__((visibility("default"))) long GBtoBIG5(const char* source, long length, char* target, long capacity);
__attribute__((visibility("default"))) long BIG5toGB(const char* source, long length, char* target, long capacity);

#ifdef __cplusplus
}
#endif
