// The stand-in's one formatter, in the conventions of wsprintf:
//
//   %[flags][width][.precision][size]type
//   flags      '-' left-align, '0' pad with zeros, '#' 0x/0X prefix for a
//              non-zero hexadecimal value, '+' and ' ' sign for signed values
//   width      digits or '*' (an int argument)
//   precision  digits or '*': the maximum characters of a string, the
//              minimum digits of a number
//   size       h (16-bit, or a narrow string/char), l or w (32-bit LONG, or a
//              wide string/char), ll, L, I64 (64-bit), I32, I or z (64-bit on
//              this platform)
//   type       c C s S d i u x X p %, plus o e E f g G in the C-runtime and
//              strsafe forms (allowFloat)
//
// %s and %c use the function's own character width, %S and %C the other one;
// strings of the other width go through the ANSI code page. A null string
// prints "(null)". An unknown type character is copied as it stands; %n is
// never honoured. %d %u %x take 32-bit values unless a size says otherwise.
//
// The caller gives the capacity (wsprintf: 1024 characters with the
// terminator); the output is cut there, always terminated, and the cut is
// reported.
#include <cstdio>
#include <cstring>

#include "internal.h"
#include "standin/strings.h"

namespace kern {
namespace {

// Turns a printf-style format and a va_list into narrow or wide characters within a capacity the
// caller gives. format walks the format string and parses each conversion into a Spec. It reads
// the conversion's argument from one shared va_list and hands it to emitNumber, emitString,
// emitChar or, for floating types, to snprintf. All of these write through one Writer, which stops
// one slot short of its capacity so the terminator always fits; once it refuses a character it
// refuses every later one and keeps the truncated flag. formatW and formatA copy the caller's
// va_list first, and the wsprintf entry points fix the capacity at 1024 with floating types turned
// off.
template <typename C> struct Writer {
  C *buf;
  size_t cap;  // including the terminator
  size_t n = 0;
  bool truncated = false;

  bool full() const { return truncated; }
  void put(C c) {
    if (truncated) return;
    if (n + 1 >= cap) {
      truncated = true;
      return;
    }
    buf[n++] = c;
  }
  void pad(C c, long count) {
    for (long i = 0; i < count && !truncated; ++i) put(c);
  }
};

struct Spec {
  bool left = false, zero = false, alt = false, plus = false, space = false;
  long width = 0;
  long precision = -1;
  int size = 0;  // 0 default, 'h', 'H' (hh), 'l', 'q' (64-bit)
};

// Length of a string read at most up to `max` characters.
template <typename T> size_t boundedLen(const T *s, long max) {
  size_t n = 0;
  // A negative max means no precision was given, so the string is measured up to its terminator;
  // otherwise it is never read past max characters, so it need not be terminated.
  if (max < 0) {
    while (s[n]) ++n;
  } else {
    while (n < size_t(max) && s[n]) ++n;
  }
  return n;
}

// Cuts a narrow string in the ANSI code page to at most `max` bytes without
// splitting a double-byte character.
size_t cutNarrow(const std::string &s, size_t max) {
  if (s.size() <= max) return s.size();
  UINT acp = GetACP();
  size_t i = 0;
  while (i < s.size()) {
    // Example with max 3 and the bytes a, lead, trail, b: a steps to 1, the pair steps to 3, and b
    // would reach 4, so 3 is returned. A lead byte in the last position counts as one byte.
    size_t step = (isLeadByte(acp, BYTE(s[i])) && i + 1 < s.size()) ? 2 : 1;
    if (i + step > max) break;
    i += step;
  }
  return i;
}

template <typename C> void emitPadded(Writer<C> &w, const Spec &sp, const C *text, size_t len) {
  // Padding only fills the gap up to width; text longer than width is not cut. Zero padding
  // happens only on the left, because the '-' flag always pads with spaces on the right.
  long padCount = sp.width > long(len) ? sp.width - long(len) : 0;
  if (!sp.left) w.pad(sp.zero ? C('0') : C(' '), padCount);
  for (size_t i = 0; i < len && !w.full(); ++i) w.put(text[i]);
  if (sp.left) w.pad(C(' '), padCount);
}

// A string argument of either width, written to an output of width C.
template <typename C> void emitString(Writer<C> &w, const Spec &sp, const void *arg, bool argWide) {
  static const char kNull[] = "(null)";
  std::basic_string<C> text;
  // A null argument prints (null) cut to the precision, so %.3s of null gives (nu.
  if (!arg) {
    size_t len = strlen(kNull);
    if (sp.precision >= 0 && size_t(sp.precision) < len) len = size_t(sp.precision);
    for (size_t i = 0; i < len; ++i) text.push_back(C(kNull[i]));
  } else if (argWide) {
    const WCHAR *s = static_cast<const WCHAR *>(arg);
    if constexpr (sizeof(C) == sizeof(WCHAR)) {
      text.assign(reinterpret_cast<const C *>(s), boundedLen(s, sp.precision));
    } else {
      // The wide text is first read up to precision characters, then converted, then cut again to
      // precision bytes by cutNarrow, because one wide character can need two bytes in a
      // double-byte code page.
      std::string narrow = wideToMb(CP_ACP, std::u16string_view(s, boundedLen(s, sp.precision)));
      if (sp.precision >= 0) narrow.resize(cutNarrow(narrow, size_t(sp.precision)));
      text = narrow;
    }
  } else {
    const char *s = static_cast<const char *>(arg);
    if constexpr (sizeof(C) == 1) {
      text.assign(s, boundedLen(s, sp.precision));
    } else {
      // At most precision bytes are read and converted, and the result is then cut to precision
      // UTF-16 units.
      std::u16string wide = mbToWide(CP_ACP, std::string_view(s, boundedLen(s, sp.precision)));
      if (sp.precision >= 0 && wide.size() > size_t(sp.precision)) wide.resize(size_t(sp.precision));
      text.assign(reinterpret_cast<const C *>(wide.data()), wide.size());
    }
  }
  emitPadded(w, sp, text.data(), text.size());
}

// Handles a character argument the same way emitString handles a string. A zero character is
// written as one NUL instead of going through the code page, so it takes one output position.
template <typename C> void emitChar(Writer<C> &w, const Spec &sp, unsigned value, bool argWide) {
  std::basic_string<C> text;
  if (argWide) {
    WCHAR c = WCHAR(value);
    if constexpr (sizeof(C) == sizeof(WCHAR)) {
      text.push_back(C(c));
    } else {
      text = c ? wideToMb(CP_ACP, std::u16string_view(&c, 1)) : std::string(1, '\0');
    }
  } else {
    char c = char(value);
    if constexpr (sizeof(C) == 1) {
      text.push_back(c);
    } else {
      std::u16string wide = c ? mbToWide(CP_ACP, std::string_view(&c, 1)) : std::u16string(1, u'\0');
      text.assign(reinterpret_cast<const C *>(wide.data()), wide.size());
    }
  }
  emitPadded(w, sp, text.data(), text.size());
}

template <typename C>
void emitNumber(Writer<C> &w, const Spec &sp, unsigned long long mag, bool negative, int base, bool upper,
                bool isSigned, const char *prefix) {
  // Digits are collected least significant first and written back in reverse. A zero magnitude
  // yields no digits, so the minimum digit count alone decides whether anything shows: %d of 0
  // gives 0, and %.0d of 0 gives nothing.
  char digits[72];
  int nd = 0;
  const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  while (mag) {
    digits[nd++] = set[mag % unsigned(base)];
    mag /= unsigned(base);
  }
  long minDigits = sp.precision >= 0 ? sp.precision : 1;
  // The minimum digit count is capped at 64, so a huge precision cannot ask for endless zeros.
  if (minDigits > 64) minDigits = 64;
  long zeros = minDigits > nd ? minDigits - nd : 0;
  char sign = 0;
  // Unsigned conversions never get a sign, so + and space have no effect on %u, %x and %o.
  if (isSigned) sign = negative ? '-' : sp.plus ? '+' : sp.space ? ' ' : 0;
  size_t prefixLen = prefix ? strlen(prefix) : 0;
  long body = long(nd) + zeros + (sign ? 1 : 0) + long(prefixLen);
  long padCount = sp.width > body ? sp.width - body : 0;
  // Zeros from the 0 flag are used only when right-aligning with no precision, and they go after
  // the sign and prefix. Example %05d of -42: body is 3 and padCount 2, giving -0042. Example
  // %5.3d of -7: zeros is 2, body 4, one space, giving  -007.
  bool zeroPad = sp.zero && !sp.left && sp.precision < 0;
  if (!sp.left && !zeroPad) w.pad(C(' '), padCount);
  if (sign) w.put(C(sign));
  for (size_t i = 0; i < prefixLen; ++i) w.put(C(prefix[i]));
  if (zeroPad) w.pad(C('0'), padCount);
  w.pad(C('0'), zeros);
  while (nd > 0) w.put(C(digits[--nd]));
  if (sp.left) w.pad(C(' '), padCount);
}

template <typename C>
int format(C *out, size_t capacity, const C *fmt, va_list *ap, bool allowFloat, bool *truncatedOut) {
  constexpr bool kWide = sizeof(C) == sizeof(WCHAR);
  Writer<C> w{out, capacity};
  // A null output or zero capacity writes nothing and reports a cut. A null format with a usable
  // buffer returns 0 and reports no cut.
  if (!out || capacity == 0 || !fmt) {
    if (truncatedOut) *truncatedOut = out == nullptr || capacity == 0;
    return 0;
  }
  const C *p = fmt;
  // The loop stops as soon as the writer is full, so no arguments are read after the cut.
  while (*p && !w.full()) {
    if (*p != C('%')) {
      w.put(*p++);
      continue;
    }
    ++p;
    // %% writes one percent sign and reads no argument.
    if (*p == C('%')) {
      w.put(*p++);
      continue;
    }
    Spec sp;
    // Flags may repeat and come in any order. A 0 here is a flag, so the digits after it form the
    // width.
    for (;; ++p) {
      if (*p == C('-')) sp.left = true;
      else if (*p == C('0')) sp.zero = true;
      else if (*p == C('#')) sp.alt = true;
      else if (*p == C('+')) sp.plus = true;
      else if (*p == C(' ')) sp.space = true;
      else break;
    }
    if (*p == C('*')) {
      int v = va_arg(*ap, int);
      // A negative * width means left alignment with its absolute value.
      if (v < 0) sp.left = true, v = -v;
      sp.width = v;
      ++p;
    } else {
      while (*p >= C('0') && *p <= C('9')) {
        // Digits add to the width only while it is under 100000, so it stays below a million
        // however many digits follow.
        if (sp.width < 100000) sp.width = sp.width * 10 + (*p - C('0'));
        ++p;
      }
    }
    if (*p == C('.')) {
      ++p;
      // A dot with no digits means precision 0, and a negative * precision counts as none given.
      sp.precision = 0;
      if (*p == C('*')) {
        int v = va_arg(*ap, int);
        sp.precision = v < 0 ? -1 : v;
        ++p;
      } else {
        while (*p >= C('0') && *p <= C('9')) {
          if (sp.precision < 100000) sp.precision = sp.precision * 10 + (*p - C('0'));
          ++p;
        }
      }
    }
    // Size modifiers.
    if (*p == C('h')) {
      ++p;
      sp.size = 'h';
      if (*p == C('h')) ++p, sp.size = 'H';
    } else if (*p == C('l')) {
      ++p;
      sp.size = 'l';
      if (*p == C('l')) ++p, sp.size = 'q';
    } else if (*p == C('w')) {
      ++p;
      sp.size = 'l';
    } else if (*p == C('L') || *p == C('z') || *p == C('j') || *p == C('t')) {
      ++p;
      sp.size = 'q';
    } else if (*p == C('I')) {
      if (p[1] == C('6') && p[2] == C('4')) p += 3, sp.size = 'q';
      else if (p[1] == C('3') && p[2] == C('2')) p += 3, sp.size = 0;
      else ++p, sp.size = 'q';
    }
    C type = *p;
    // A format that ends inside a conversion, such as a trailing percent, stops there without
    // writing anything for it.
    if (!type) break;
    ++p;

    // Each size reads the promoted int or the 64-bit type and then narrows it, so %hd of 70000
    // prints 4464. The l size reads a plain 32-bit int.
    auto readSigned = [&](long long &v) {
      if (sp.size == 'q') v = va_arg(*ap, long long);
      else if (sp.size == 'h') v = short(va_arg(*ap, int));
      else if (sp.size == 'H') v = (signed char)(va_arg(*ap, int));
      else v = va_arg(*ap, int);
    };
    auto readUnsigned = [&](unsigned long long &v) {
      if (sp.size == 'q') v = va_arg(*ap, unsigned long long);
      else if (sp.size == 'h') v = (unsigned short)(va_arg(*ap, unsigned));
      else if (sp.size == 'H') v = (unsigned char)(va_arg(*ap, unsigned));
      else v = va_arg(*ap, unsigned);
    };

    switch (type) {
      case C('d'):
      case C('i'): {
        long long v;
        readSigned(v);
        // Negating in unsigned arithmetic gives the magnitude even of the most negative 64-bit
        // value, whose positive form does not fit a long long.
        unsigned long long mag = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
        emitNumber(w, sp, mag, v < 0, 10, false, true, nullptr);
        break;
      }
      case C('u'):
      case C('x'):
      case C('X'):
      case C('o'): {
        // Without allowFloat the letter o is copied as text and its argument is not read.
        if (type == C('o') && !allowFloat) {
          w.put(type);
          break;
        }
        unsigned long long v;
        readUnsigned(v);
        int base = type == C('u') ? 10 : type == C('o') ? 8 : 16;
        const char *prefix = nullptr;
        // The # prefix is added only for a nonzero value and only for x, X and o, so %#x of 0
        // prints 0 and %#u gets no prefix.
        if (sp.alt && v != 0) prefix = type == C('x') ? "0x" : type == C('X') ? "0X" : type == C('o') ? "0" : nullptr;
        emitNumber(w, sp, v, false, base, type == C('X'), false, prefix);
        break;
      }
      case C('p'): {
        void *v = va_arg(*ap, void *);
        // Pointers drop the given flags and precision. They are always uppercase hexadecimal,
        // zero-padded to two digits per byte of a pointer, 16 on a 64-bit build; only width and
        // left alignment are kept.
        Spec ps;
        ps.width = sp.width;
        ps.left = sp.left;
        ps.precision = 2 * sizeof(void *);
        emitNumber(w, ps, (unsigned long long)(uintptr_t)v, false, 16, true, false, nullptr);
        break;
      }
      case C('c'):
      case C('C'): {
        unsigned v = va_arg(*ap, unsigned);
        // An l or w size forces a wide argument, and h or hh a narrow one. Otherwise c means the
        // formatter's own width and C the other, so %C in formatA reads a wide character.
        bool argWide = sp.size == 'l' ? true : (sp.size == 'h' || sp.size == 'H') ? false : ((type == C('c')) == kWide);
        emitChar(w, sp, v, argWide);
        break;
      }
      case C('s'):
      case C('S'): {
        const void *v = va_arg(*ap, const void *);
        bool argWide = sp.size == 'l' ? true : (sp.size == 'h' || sp.size == 'H') ? false : ((type == C('s')) == kWide);
        emitString(w, sp, v, argWide);
        break;
      }
      case C('e'):
      case C('E'):
      case C('f'):
      case C('F'):
      case C('g'):
      case C('G'):
      case C('a'):
      case C('A'): {
        if (!allowFloat) {
          w.put(type);
          break;
        }
        // The conversion is handed to the C runtime's snprintf, with width and precision passed as
        // * arguments so their size never changes the spec text.
        char spec[40], text[512];
        int k = 0;
        spec[k++] = '%';
        if (sp.left) spec[k++] = '-';
        if (sp.plus) spec[k++] = '+';
        if (sp.space) spec[k++] = ' ';
        if (sp.alt) spec[k++] = '#';
        if (sp.zero) spec[k++] = '0';
        spec[k++] = '*';
        spec[k++] = '.';
        spec[k++] = '*';
        // The long double form is chosen only when the size was the letter L itself, which sits
        // two positions before p. ll, z and I64 also set 'q' but still read a double.
        if (sp.size == 'q' && p[-2] == C('L')) spec[k++] = 'L';
        spec[k++] = char(type);
        spec[k] = 0;
        // Precision defaults to 6 and is capped at 300, and width is capped at 400. A result
        // longer than the 512-character buffer is cut to 511 characters before it is written.
        int prec = sp.precision < 0 ? 6 : int(sp.precision > 300 ? 300 : sp.precision);
        int width = int(sp.width > 400 ? 400 : sp.width);
        int len;
        if (spec[k - 2] == 'L') {
          long double v = va_arg(*ap, long double);
          len = snprintf(text, sizeof text, spec, width, prec, v);
        } else {
          double v = va_arg(*ap, double);
          len = snprintf(text, sizeof text, spec, width, prec, v);
        }
        if (len < 0) len = 0;
        if (size_t(len) >= sizeof text) len = int(sizeof text - 1);
        for (int i = 0; i < len; ++i) w.put(C(text[i]));
        break;
      }
      default:
        w.put(type);  // unknown type (and %n): copied as it stands
        break;
    }
  }
  if (*p) w.truncated = true;
  // The terminator always fits because put never lets n reach cap. The count returned does not
  // include it.
  out[w.n] = 0;
  if (truncatedOut) *truncatedOut = w.truncated;
  return int(w.n);
}

}  // namespace

int formatW(WCHAR *out, size_t capacity, const WCHAR *fmt, va_list args, bool allowFloat, bool *truncated) {
  va_list ap;
  // The caller's va_list is copied so formatting does not advance it. format gets a pointer to the
  // copy, so every helper reads from the same position.
  va_copy(ap, args);
  int n = format<WCHAR>(out, capacity, fmt, &ap, allowFloat, truncated);
  va_end(ap);
  return n;
}

int formatA(char *out, size_t capacity, const char *fmt, va_list args, bool allowFloat, bool *truncated) {
  va_list ap;
  va_copy(ap, args);
  int n = format<char>(out, capacity, fmt, &ap, allowFloat, truncated);
  va_end(ap);
  return n;
}

}  // namespace kern

using namespace kern;

// wsprintf's fixed buffer size in characters, terminator included.
static constexpr size_t kWsprintfMax = 1024;

WINAPI_EXPORT int WINAPI wvsprintfW(LPWSTR out, LPCWSTR fmt, va_list args) {
  // A null output or format fails with ERROR_INVALID_PARAMETER. Otherwise output is cut at 1023
  // characters without reporting the cut, and floating and octal types are copied as text.
  if (!out || !fmt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return formatW(out, kWsprintfMax, fmt, args, false, nullptr);
}

WINAPI_EXPORT int WINAPI wvsprintfA(LPSTR out, LPCSTR fmt, va_list args) {
  if (!out || !fmt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return formatA(out, kWsprintfMax, fmt, args, false, nullptr);
}

// Gathers the variable arguments into a va_list and forwards them to wvsprintfW, so the null
// checks and the 1024-character limit are the same.
WINAPI_EXPORT int wsprintfW(LPWSTR out, LPCWSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfW(out, fmt, ap);
  va_end(ap);
  return n;
}

WINAPI_EXPORT int wsprintfA(LPSTR out, LPCSTR fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = wvsprintfA(out, fmt, ap);
  va_end(ap);
  return n;
}

// Exposes the full formatter. The caller chooses the capacity and whether floating and octal types
// are formatted, and can learn of a cut through truncated, which may be null.
DECLSPEC_EXPORT int Standin_FormatW(LPWSTR out, size_t capacity, LPCWSTR format, va_list args, BOOL allowFloat,
                                    BOOL *truncated) {
  bool t = false;
  int n = formatW(out, capacity, format, args, allowFloat != FALSE, &t);
  if (truncated) *truncated = t;
  return n;
}

DECLSPEC_EXPORT int Standin_FormatA(LPSTR out, size_t capacity, LPCSTR format, va_list args, BOOL allowFloat,
                                    BOOL *truncated) {
  bool t = false;
  int n = formatA(out, capacity, format, args, allowFloat != FALSE, &t);
  if (truncated) *truncated = t;
  return n;
}
