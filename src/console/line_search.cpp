// Ctrl-R, and Up and Down through the history: the line found or recalled, and where the next
// step goes on from; see line_editor_parts.h. This file owns the search and the browsing. Tests: tests/terminal/line_editing_test.py.
#include "console/line_editor_parts.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace line_editing {

std::wstring widen(std::string_view text)
{
    std::wstring wide;
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, text.data(), text.size(), &state);
        if (used == 0 || used > text.size()) {  // NUL, or bytes that are not UTF-8
            wide += replacement_character;
            text.remove_prefix(1);
            state = {};
            continue;
        }
        wide += c;
        text.remove_prefix(used);
    }
    return wide;
}

void LINE_EDITOR::update_prompt()
{
    prompt.clear();
    if (!searching) return;
    prompt = search_failed ? L"(failed reverse-i-search)`" : L"(reverse-i-search)`";
    prompt += search_query;
    prompt += L"': ";
}

// Ctrl-R: searches the lines typed in this run, newest first, for the text typed, as it is
// (no character has a special meaning); the line found stands on the line with the cursor
// on the text. Each key is taken by search_key while the search lasts.
unsigned char LINE_EDITOR::start_search()
{
    const LineInfoW* const info = el_wline(editor);
    search_saved_line.assign(info->buffer, info->lastchar);
    search_saved_cursor = static_cast<std::size_t>(info->cursor - info->buffer);
    searching = true;
    search_query.clear();
    search_match = -1;
    search_failed = false;
    update_prompt();
    return CC_REFRESH;
}

// The first entry from the from-th newest on that holds the text searched for, shown. again
// (Ctrl-R once more): one that reads as the line shown now is passed over, as a shell does,
// so that each press shows something new.
bool LINE_EDITOR::find_match(int from, bool again)
{
    const LineInfoW* const info = el_wline(editor);
    const std::wstring shown{info->buffer, info->lastchar};
    HistEvent event;
    int index = 0;
    for (int found = ::history(history, &event, H_FIRST); found != -1; found = ::history(history, &event, H_NEXT), ++index) {
        if (index < from) continue;
        const std::wstring entry = widen(event.str);
        const std::size_t at = entry.find(search_query);
        if (at == std::wstring::npos || (again && entry == shown)) continue;
        replace_line(entry, at);
        search_match = index;
        return true;
    }
    return false;
}

void LINE_EDITOR::end_search()
{
    if (!search_query.empty()) last_query = search_query;
    // Up and Down go on from the line found, as in a shell; Down past the newest line gives
    // back what was typed before the search.
    if (search_match >= 0) {
        browse_index = search_match;
        browse_saved = search_saved_line;
    }
    searching = false;
    update_prompt();
}

void LINE_EDITOR::take_search_key(KEY_EVENT event)
{
    search_event = event;
    push(STEP::search_key);
}

// Text typed is searched for; every other key does what its row in the key table says it
// does in a search.
unsigned char LINE_EDITOR::search_key()
{
    const KEY_EVENT event = search_event;
    const std::size_t row = row_for(event);
    const IN_SEARCH in_search = row < key_count() ? key_row(row).in_search : IN_SEARCH::leave;
    bool beep = false;
    if (is_text(event)) {
        search_query += static_cast<wchar_t>(event.character);
        if (!search_failed) search_failed = !find_match(std::max(search_match, 0), false);
        beep = search_failed;
    } else if (in_search == IN_SEARCH::cancel) {
        replace_line(search_saved_line, search_saved_cursor);
        search_match = -1;
        end_search();
        return CC_REFRESH;
    } else if (in_search == IN_SEARCH::older) {  // the next older match, or the last search again
        if (search_query.empty()) search_query = last_query;
        if (search_query.empty()) beep = true;
        else if (!find_match(search_match + 1, search_match >= 0)) beep = search_failed = true;
    } else if (in_search == IN_SEARCH::shorter) {  // a shorter text, from the newest line again
        if (search_query.empty()) {
            beep = true;
        } else {
            search_query.pop_back();
            search_failed = false;
            search_match = -1;
            if (search_query.empty()) replace_line(search_saved_line, search_saved_cursor);
            else search_failed = !find_match(0, false);
        }
    } else {
        // The search ends with the line found, and the key then does what it does: Enter runs
        // the line, Left and Right move in it, Tab completes.
        end_search();
        dispatch(event);
        return CC_REFRESH;
    }
    update_prompt();
    return beep ? CC_REFRESH_BEEP : CC_REFRESH;
}

void LINE_EDITOR::start_browsing() { browse_index = -1; }

std::wstring LINE_EDITOR::history_entry(int index) const
{
    HistEvent event;
    int at = 0;
    for (int found = ::history(history, &event, H_FIRST); found != -1; found = ::history(history, &event, H_NEXT), ++at)
        if (at == index) return widen(event.str);
    return {};
}

// Up and Down (and Ctrl-P, Ctrl-N) through the history, from where the last of them, or a
// search, left off; the line being typed is kept, and Down past the newest line brings it back.
unsigned char LINE_EDITOR::history_older()
{
    HistEvent event;
    if (::history(history, &event, H_GETSIZE) == -1 || browse_index + 1 >= event.num) return CC_REFRESH_BEEP;
    if (browse_index < 0) {
        const LineInfoW* const info = el_wline(editor);
        browse_saved.assign(info->buffer, info->lastchar);
    }
    ++browse_index;
    const std::wstring entry = history_entry(browse_index);
    replace_line(entry, entry.size());
    return CC_REFRESH;
}

unsigned char LINE_EDITOR::history_newer()
{
    if (browse_index < 0) return CC_REFRESH_BEEP;
    --browse_index;
    const std::wstring entry = browse_index < 0 ? browse_saved : history_entry(browse_index);
    replace_line(entry, entry.size());
    return CC_REFRESH;
}

}  // namespace line_editing
