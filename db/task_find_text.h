#pragma once
// MySQL: the find text of every task, beside zhoubao, so that the grid's
// find scans one narrow row per task instead of five fields lowered one by
// one. zhoubao_find_text holds, per task, the fields the report grid searches
// (TaskFindIndexColumns) lowered by the database's own LOWER, joined by
// kFindTextSeparator, as bytes: a text is found by a byte search, newest
// first down a descending key. A find text longer than kFindTextWidth bytes
// is cut there and held whole in zhoubao_find_long as well (the pages' own
// limits keep every task below it; only a task written by other means can be
// longer). Triggers on zhoubao keep both in step, in the writing statement's
// own transaction, whoever writes; a table of an earlier version, or one
// emptied without them (TRUNCATE), gets them built at the start.
#include <cstddef>
#include <string>
#include <string_view>

namespace soci {
class session;
}

namespace db {

// Between two fields of a find text: a needle holding it is not looked up
// there (it could match across two fields) but scanned in zhoubao.
inline constexpr char kFindTextSeparator = '\x1f';

// The bytes of a find text kept in zhoubao_find_text.
inline constexpr std::size_t kFindTextWidth = 16000;

// Creates both tables and their triggers where missing and builds them
// afresh when they hold another number of tasks or another highest id than
// zhoubao. False when the database refused the triggers (a user without the
// privilege): then no find text is kept and finds scan zhoubao. Throws
// soci::soci_error for other failures.
bool CreateTaskFindText(soci::session& sql);

// The statement that answers a find from the find texts: the newest id at
// most :u (and :u2, the same) whose find text holds the text :t (and :t2,
// the same) lowered; NULL when none does. The statement has no time bound of
// its own.
const std::string& FindTextStatement();

// Whether the find texts can answer for `text`.
bool FindTextAnswers(std::string_view text);

}  // namespace db
