/*
 * Runs Lua patterns for string.find, match, gmatch and gsub, with every matching step counted so
 * that a pattern that backtracks for a long time meets the sandbox's instruction limit. The
 * recursive match walks the pattern and the subject together, keeping open and closed captures in
 * a MatchState; maxExpand, minExpand and the capture helpers call back into match to try the rest
 * of the pattern. Each entry point calls prepareState once to set the subject and pattern bounds,
 * then calls resetState before each start position it tries. step adds matching steps to the state
 * and hands them to ChargeInstructions in batches.
 */
#include "core/LuaPatterns.h"

#include <lauxlib.h>
#include <lua.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/LuaSandbox.h"

// The same language as Lua 5.4's patterns, with the same results and messages. Every function
// here runs inside Lua and may be left by a Lua error (longjmp): all state is plain data.

namespace zandrel::lua {

namespace {

constexpr char kEscape = '%';
// A pattern that has none of these characters, and no NUL, goes to findPlain instead of the
// matcher.
constexpr const char* kSpecials = "^$*+?.([%-";
// startCapture raises "too many captures" when slot 32 is already taken.
constexpr int kMaxCaptures = 32;  // LUA_MAXCAPTURES
// A length for a capture whose ')' has not been reached yet.
constexpr ptrdiff_t kCaptureUnfinished = -1;
// A length for a "()" capture, which yields its position instead of a string.
constexpr ptrdiff_t kCapturePosition = -2;
// This is the starting value of depth: match takes one from it on entry and raises "pattern too
// complex" once 200 calls are live at the same time.
constexpr int kMaxDepth = 200;  // nested match calls, as Lua allows
/// Matching steps gathered before they are charged as instructions.
constexpr int64_t kChargeEvery = 1024;

struct Capture {
    // init points into the subject; length is a byte count or one of the two markers above.
    const char* init;
    ptrdiff_t length;
};

struct MatchState {
    const char* sourceInit;
    const char* sourceEnd;
    const char* patternEnd;
    lua_State* L;
    int depth;  // nested match calls still allowed
    int level;  // captures open or closed
    int64_t steps;
    Capture capture[kMaxCaptures];
};

// Bytes above 127 become 128..255 instead of negative values, so they are valid for the <cctype>
// functions and for range comparisons.
int uchar(char c) { return static_cast<unsigned char>(c); }

void step(MatchState* ms) {
    if (++ms->steps < kChargeEvery) return;
    ChargeInstructions(ms->L, ms->steps);
    ms->steps = 0;
}

// match and the expansion and capture helpers below call each other.
const char* match(MatchState* ms, const char* s, const char* p);

int checkCapture(MatchState* ms, int l) {
    // l arrives as the digit character: "%2" gives '2' - '1' = 1. A capture that is still open
    // cannot be referred to from inside itself.
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].length == kCaptureUnfinished)
        return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    return l;
}

int captureToClose(MatchState* ms) {
    // The innermost open capture is closed first: in "(a(b)c)", the last ')' finds only slot 0
    // still open.
    for (int level = ms->level - 1; level >= 0; --level)
        if (ms->capture[level].length == kCaptureUnfinished) return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

/// The end of the single-character class that starts at p. Patterns are Lua strings: a NUL
/// follows patternEnd, so reading the byte at patternEnd is safe.
const char* classEnd(MatchState* ms, const char* p) {
    const char c = *p++;
    if (c == kEscape) {
        if (p == ms->patternEnd) luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c == '[') {
        // The do-while reads one character before it checks for ']', so a ']' right after "[" or
        // "[^" belongs to the set: "[]]" ends at its second ']'.
        if (*p == '^') p++;
        do {
            if (p == ms->patternEnd) luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == kEscape && p < ms->patternEnd) p++;  // skips escapes such as '%]'
        } while (*p != ']');
        return p + 1;
    }
    return p;
}

// cl is the letter after '%'. An uppercase letter gives the complement, so %D matches any
// non-digit, and any other character matches only itself, so "%." matches '.'.
bool matchClass(int c, int cl) {
    bool result;
    switch (std::tolower(cl)) {
        case 'a':
            result = std::isalpha(c);
            break;
        case 'c':
            result = std::iscntrl(c);
            break;
        case 'd':
            result = std::isdigit(c);
            break;
        case 'g':
            result = std::isgraph(c);
            break;
        case 'l':
            result = std::islower(c);
            break;
        case 'p':
            result = std::ispunct(c);
            break;
        case 's':
            result = std::isspace(c);
            break;
        case 'u':
            result = std::isupper(c);
            break;
        case 'w':
            result = std::isalnum(c);
            break;
        case 'x':
            result = std::isxdigit(c);
            break;
        default:
            return cl == c;
    }
    return std::isupper(cl) ? !result : result;
}

/// Whether c is in the set from p ('[') to ec (']').
bool matchBracketClass(int c, const char* p, const char* ec) {
    // p starts on '['. The loop's ++p moves to the first member, or past the '^' that negates the
    // set.
    bool inSet = true;
    if (*(p + 1) == '^') {
        inSet = false;
        p++;
    }
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (matchClass(c, uchar(*p))) return inSet;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p)) return inSet;
        } else if (uchar(*p) == c) {
            return inSet;
        }
    }
    return !inSet;
}

bool singleMatch(MatchState* ms, const char* s, const char* p, const char* ep) {
    // Past the end of the subject nothing matches, which stops every repetition there.
    if (s >= ms->sourceEnd) return false;
    const int c = uchar(*s);
    switch (*p) {
        case '.':
            return true;
        case kEscape:
            return matchClass(c, uchar(*(p + 1)));
        case '[':
            // ep - 1 is the set's closing ']'.
            return matchBracketClass(c, p, ep - 1);
        default:
            return uchar(*p) == c;
    }
}

const char* matchBalance(MatchState* ms, const char* s, const char* p) {
    // %b needs two characters after it. For example, "%b()" on "(a(b))c" raises the depth to 2,
    // then returns the position just after the second ')'.
    if (p >= ms->patternEnd - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
    if (s >= ms->sourceEnd || *s != *p) return nullptr;
    const char open = *p, close = *(p + 1);
    int depth = 1;
    while (++s < ms->sourceEnd) {
        step(ms);
        if (*s == close) {
            if (--depth == 0) return s + 1;
        } else if (*s == open) {
            depth++;
        }
    }
    return nullptr;
}

const char* maxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    // The repeat is greedy: "a*b" on "aab" counts i = 2, then tries the rest at s + 2 and
    // succeeds. Each failed try lowers i by one.
    ptrdiff_t i = 0;
    while (singleMatch(ms, s + i, p, ep)) {
        step(ms);
        i++;
    }
    // Tries the longest repetition first, then one fewer each time.
    for (; i >= 0; --i)
        if (const char* result = match(ms, s + i, ep + 1)) return result;
    return nullptr;
}

const char* minExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    // The '-' repeat is lazy: it tries the rest of the pattern first, then consumes one more
    // matching character for each failure.
    for (;;) {
        if (const char* result = match(ms, s, ep + 1)) return result;
        if (!singleMatch(ms, s, p, ep)) return nullptr;
        s++;
    }
}

const char* startCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
    if (ms->level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[ms->level].init = s;
    ms->capture[ms->level].length = what;
    ms->level++;
    const char* result = match(ms, s, p);
    // The slot is given back on failure, so the next alternative sees the same level as before.
    if (result == nullptr) ms->level--;
    return result;
}

const char* endCapture(MatchState* ms, const char* s, const char* p) {
    const int l = captureToClose(ms);
    ms->capture[l].length = s - ms->capture[l].init;
    const char* result = match(ms, s, p);
    // The capture is reopened on failure so that another path can close it at a different place.
    if (result == nullptr) ms->capture[l].length = kCaptureUnfinished;
    return result;
}

const char* matchCapture(MatchState* ms, const char* s, int l) {
    l = checkCapture(ms, l);
    const size_t length = static_cast<size_t>(ms->capture[l].length);
    if (static_cast<size_t>(ms->sourceEnd - s) >= length && std::memcmp(ms->capture[l].init, s, length) == 0)
        return s + length;
    return nullptr;
}

/// The end of the match of pattern p at s, or null.
const char* match(MatchState* ms, const char* s, const char* p) {
    if (ms->depth-- == 0) luaL_error(ms->L, "pattern too complex");
    // Each turn of this loop matches the pattern item at p; a simple item continues with the
    // next one here instead of a nested call.
    while (p != ms->patternEnd) {
        step(ms);
        bool single = false;
        switch (*p) {
            case '(':
                // For "()", the slot only records s, and both parentheses are skipped.
                s = *(p + 1) == ')' ? startCapture(ms, s, p + 2, kCapturePosition)
                                    : startCapture(ms, s, p + 1, kCaptureUnfinished);
                break;
            case ')':
                s = endCapture(ms, s, p + 1);
                break;
            case '$':
                if (p + 1 != ms->patternEnd) {
                    single = true;  // a '$' inside the pattern is an ordinary character
                    break;
                }
                // A '$' at the very end matches only at the end of the subject.
                s = s == ms->sourceEnd ? s : nullptr;
                break;
            case kEscape:
                switch (*(p + 1)) {
                    case 'b':
                        s = matchBalance(ms, s, p + 2);
                        if (s != nullptr) {
                            // Skips "%b" and its two characters.
                            p += 4;
                            continue;
                        }
                        break;
                    case 'f': {
                        p += 2;
                        if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                        const char* ep = classEnd(ms, p);
                        // Before the subject's start and past its end the frontier sees '\0'. So
                        // "%f[%a]" matches at the start of "hi" without consuming anything.
                        const char previous = s == ms->sourceInit ? '\0' : *(s - 1);
                        const char current = s < ms->sourceEnd ? *s : '\0';
                        if (!matchBracketClass(uchar(previous), p, ep - 1) &&
                            matchBracketClass(uchar(current), p, ep - 1)) {
                            p = ep;
                            continue;
                        }
                        s = nullptr;
                        break;
                    }
                    case '0':
                    case '1':
                    case '2':
                    case '3':
                    case '4':
                    case '5':
                    case '6':
                    case '7':
                    case '8':
                    case '9':
                        s = matchCapture(ms, s, uchar(*(p + 1)));
                        if (s != nullptr) {
                            p += 2;
                            continue;
                        }
                        break;
                    default:
                        single = true;
                        break;
                }
                break;
            default:
                single = true;
                break;
        }
        // Items that are not simple have already set s, to null or to the end of the whole match,
        // so the loop ends.
        if (!single) break;

        const char* ep = classEnd(ms, p);
        if (!singleMatch(ms, s, p, ep)) {
            // The item matches zero times, which these quantifiers allow, so matching goes on with
            // the next item.
            if (*ep == '*' || *ep == '?' || *ep == '-') {  // these accept no match
                p = ep + 1;
                continue;
            }
            s = nullptr;
            break;
        }
        if (*ep == '?') {
            // '?' first tries the rest with this character consumed, then without it.
            if (const char* result = match(ms, s + 1, ep + 1)) {
                s = result;
                break;
            }
            p = ep + 1;
            continue;
        }
        if (*ep == '+') {
            // '+' has already matched one character, so the greedy expansion starts after it.
            s = maxExpand(ms, s + 1, p, ep);
            break;
        }
        if (*ep == '*') {
            s = maxExpand(ms, s, p, ep);
            break;
        }
        if (*ep == '-') {
            s = minExpand(ms, s, p, ep);
            break;
        }
        // A plain item consumes one character and continues without a nested call.
        s++;
        p = ep;
    }
    ms->depth++;
    return s;
}

/// Capture i as a string (start and length) or, for a position capture, pushes it and gives
/// kCapturePosition. With no captures, capture 0 is the whole match from s to e.
ptrdiff_t oneCapture(MatchState* ms, int i, const char* s, const char* e, const char** text) {
    // Only index 0 may be beyond the captures, and then it stands for the whole match.
    if (i >= ms->level) {
        if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
        *text = s;
        return e - s;
    }
    const ptrdiff_t length = ms->capture[i].length;
    *text = ms->capture[i].init;
    if (length == kCaptureUnfinished) luaL_error(ms->L, "unfinished capture");
    // The position is 1-based: a "()" before the subject's third byte pushes 3.
    if (length == kCapturePosition) lua_pushinteger(ms->L, (ms->capture[i].init - ms->sourceInit) + 1);
    return length;
}

void pushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    const char* text = nullptr;
    const ptrdiff_t length = oneCapture(ms, i, s, e, &text);
    if (length != kCapturePosition) lua_pushlstring(ms->L, text, static_cast<size_t>(length));
}

int pushCaptures(MatchState* ms, const char* s, const char* e) {
    // find passes s as null, so a pattern without captures pushes nothing; match and gmatch get
    // the whole match as their single value.
    const int count = ms->level == 0 && s != nullptr ? 1 : ms->level;
    luaL_checkstack(ms->L, count, "too many captures");
    for (int i = 0; i < count; i++) pushOneCapture(ms, i, s, e);
    return count;
}

void prepareState(MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp) {
    ms->L = L;
    ms->sourceInit = s;
    ms->sourceEnd = s + ls;
    ms->patternEnd = p + lp;
    ms->steps = 0;
}

void resetState(MatchState* ms) {
    ms->level = 0;
    // Every attempt starts with no captures and the full nesting allowance.
    ms->depth = kMaxDepth;
}

/// A relative start position (negative counts from the end) as one from 1.
size_t startPosition(lua_Integer position, size_t length) {
    // Examples with length 5: -2 gives 4, -9 gives 1, 0 gives 1. A positive position is returned
    // unchanged even when it is past the end, and callers test for that.
    if (position > 0) return static_cast<size_t>(position);
    if (position == 0) return 1;
    if (position < -static_cast<lua_Integer>(length)) return 1;
    return length + static_cast<size_t>(position) + 1;
}

bool hasSpecials(const char* p, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (p[i] != '\0' && std::strchr(kSpecials, p[i]) != nullptr) return true;
    return false;
}

/// A plain search, each place it tries counted.
const char* findPlain(lua_State* L, const char* s, size_t ls, const char* p, size_t lp) {
    // An empty pattern matches at the start.
    if (lp == 0) return s;
    if (lp > ls) return nullptr;
    const char* last = s + (ls - lp);
    int64_t tries = 0;
    for (const char* at = s; at <= last; ++at) {
        // memchr jumps to the next place where the first byte occurs, and memcmp then checks the
        // rest of the pattern.
        at = static_cast<const char*>(std::memchr(at, *p, static_cast<size_t>(last - at) + 1));
        if (at == nullptr) break;
        // Each candidate costs 1 + lp/16: a 40-byte pattern costs 3.
        tries += 1 + static_cast<int64_t>(lp / 16);
        if (tries >= kChargeEvery) {
            ChargeInstructions(L, tries);
            tries = 0;
        }
        if (std::memcmp(at + 1, p + 1, lp - 1) == 0) return at;
    }
    return nullptr;
}

int findOrMatch(lua_State* L, bool find) {
    size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const size_t init = startPosition(luaL_optinteger(L, 3, 1), ls) - 1;
    // init == ls is still tried, so an empty match at the end can be found.
    if (init > ls) {
        luaL_pushfail(L);
        return 1;
    }
    // The search is plain when the fourth argument is true or when the pattern has no specials.
    if (find && (lua_toboolean(L, 4) || !hasSpecials(p, lp))) {
        if (const char* found = findPlain(L, s + init, ls - init, p, lp)) {
            lua_pushinteger(L, (found - s) + 1);
            // The end index is inclusive: a 3-byte pattern found at offset 2 returns 3 and 5.
            lua_pushinteger(L, static_cast<lua_Integer>((found - s) + lp));
            return 2;
        }
    } else {
        MatchState ms;
        prepareState(&ms, L, s, ls, p, lp);
        // With a leading '^', only the position init is tried.
        const bool anchor = *p == '^';
        if (anchor) {
            p++;
            ms.patternEnd = p + (lp - 1);
        }
        const char* start = s + init;
        do {
            resetState(&ms);
            if (const char* end = match(&ms, start, p)) {
                if (find) {
                    lua_pushinteger(L, (start - s) + 1);
                    lua_pushinteger(L, end - s);
                    return pushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return pushCaptures(&ms, start, end);
            }
        } while (start++ < ms.sourceEnd && !anchor);
    }
    luaL_pushfail(L);
    return 1;
}

int countedFind(lua_State* L) { return findOrMatch(L, true); }

int countedMatch(lua_State* L) { return findOrMatch(L, false); }

struct GmatchState {
    // These pointers lead into the subject and pattern strings, which the closure keeps alive as
    // upvalues 1 and 2; the state itself is upvalue 3.
    const char* source;  // where the next search starts
    const char* pattern;
    const char* lastMatch;  // the end of the last match, so an empty one is not repeated
    MatchState ms;
};

int gmatchNext(lua_State* L) {
    auto* gm = static_cast<GmatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
    // Errors are raised on the state that calls the iterator.
    gm->ms.L = L;
    // When init was past the end, source is sourceEnd + 1 and the loop does not run.
    for (const char* start = gm->source; start <= gm->ms.sourceEnd; start++) {
        resetState(&gm->ms);
        const char* end = match(&gm->ms, start, gm->pattern);
        // "a*" on "ab" returns "a", skips the empty match at 1 because it ends where the last
        // match ended, and then returns the empty match at 2.
        if (end != nullptr && end != gm->lastMatch) {
            gm->source = gm->lastMatch = end;
            return pushCaptures(&gm->ms, start, end);
        }
    }
    return 0;
}

int countedGmatch(lua_State* L) {
    size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    size_t init = startPosition(luaL_optinteger(L, 3, 1), ls) - 1;
    lua_settop(L, 2);  // the subject and the pattern stay alive as upvalues
    auto* gm = static_cast<GmatchState*>(lua_newuserdatauv(L, sizeof(GmatchState), 0));
    // No match can happen from here.
    if (init > ls) init = ls + 1;  // beyond the end: no match
    prepareState(&gm->ms, L, s, ls, p, lp);
    gm->source = s + init;
    gm->pattern = p;
    gm->lastMatch = nullptr;
    lua_pushcclosure(L, gmatchNext, 3);
    return 1;
}

void addReplacementString(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = ms->L;
    size_t length = 0;
    // Argument 3 is a string or a number; lua_tolstring gives either one as text.
    const char* replacement = lua_tolstring(L, 3, &length);
    const char* p;
    while ((p = static_cast<const char*>(std::memchr(replacement, kEscape, length))) != nullptr) {
        luaL_addlstring(b, replacement, static_cast<size_t>(p - replacement));
        p++;  // a NUL follows the string, so this byte exists
        if (*p == kEscape) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, static_cast<size_t>(e - s));
        } else if (std::isdigit(uchar(*p))) {
            const char* capture = nullptr;
            // The digit '1' gives index 0. When there are no captures, "%1" means the whole match.
            const ptrdiff_t captureLength = oneCapture(ms, *p - '1', s, e, &capture);
            if (captureLength == kCapturePosition)
                luaL_addvalue(b);
            else
                luaL_addlstring(b, capture, static_cast<size_t>(captureLength));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
        }
        // Advances past '%' and the character after it.
        length -= static_cast<size_t>(p + 1 - replacement);
        replacement = p + 1;
    }
    luaL_addlstring(b, replacement, length);
}

/// Adds the replacement of the match s .. e; false when the match stays as it was.
bool addReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int type) {
    lua_State* L = ms->L;
    if (type == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        const int count = pushCaptures(ms, s, e);
        lua_call(L, count, 1);
    } else if (type == LUA_TTABLE) {
        pushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
    } else {
        addReplacementString(ms, b, s, e);
        return true;
    }
    // A false or nil result keeps the original text of the match.
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        luaL_addlstring(b, s, static_cast<size_t>(e - s));
        return false;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return true;
}

int countedGsub(lua_State* L) {
    size_t ls = 0, lp = 0;
    const char* source = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    const char* lastMatch = nullptr;
    const int type = lua_type(L, 3);
    // By default, ls + 1 allows a match at every position, including an empty one at the end: "x*"
    // on "ab" matches 3 times.
    const lua_Integer maxReplacements = luaL_optinteger(L, 4, static_cast<lua_Integer>(ls) + 1);
    luaL_argexpected(
        L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE, 3,
        "string/function/table");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // An anchored pattern is tried once, at the start only.
    const bool anchor = *p == '^';
    if (anchor) {
        p++;
        lp--;
    }
    MatchState ms;
    prepareState(&ms, L, source, ls, p, lp);
    lua_Integer count = 0;
    bool changed = false;
    while (count < maxReplacements) {
        resetState(&ms);
        const char* end = match(&ms, source, p);
        // An empty match where the last match ended is skipped, as in gmatch.
        if (end != nullptr && end != lastMatch) {
            count++;
            changed = addReplacement(&ms, &b, source, end, type) || changed;
            source = lastMatch = end;
        } else if (source < ms.sourceEnd) {
            // With no match here, one subject character is copied and the search moves on.
            luaL_addchar(&b, *source++);
        } else {
            break;
        }
        if (anchor) break;
    }
    // When nothing was replaced, the subject string itself is returned; the count still tells how
    // many matches there were.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, source, static_cast<size_t>(ms.sourceEnd - source));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, count);
    return 2;
}

}  // namespace

// Sets the four fields in the table on top of the stack and leaves the stack as it found it.
void ReplacePatternFunctions(lua_State* L) {
    static const luaL_Reg kFunctions[] = {
        {"find", countedFind}, {"match", countedMatch}, {"gmatch", countedGmatch}, {"gsub", countedGsub}};
    for (const luaL_Reg& function : kFunctions) {
        lua_pushcfunction(L, function.func);
        lua_setfield(L, -2, function.name);
    }
}

}  // namespace zandrel::lua
