#pragma once
// Records outside the export road: drawing, chart, conditional-format,
// hyperlink, shared-formula and printer records, kept with their bodies and
// CONTINUE chains and written back unchanged. One header per record kind;
// this one gathers them.

#include "xls/biff/array_record.h"
#include "xls/biff/begin_record.h"
#include "xls/biff/cell_merging_record.h"
#include "xls/biff/cf_record.h"
#include "xls/biff/chart_ai_record.h"
#include "xls/biff/cond_fmt_record.h"
#include "xls/biff/drawing_group_record.h"
#include "xls/biff/drawing_record.h"
#include "xls/biff/dval_record.h"
#include "xls/biff/end_record.h"
#include "xls/biff/h_page_break_record.h"
#include "xls/biff/hlink_record.h"
#include "xls/biff/kept_record.h"
#include "xls/biff/note_record.h"
#include "xls/biff/ob_proj_record.h"
#include "xls/biff/obj_record.h"
#include "xls/biff/pls_record.h"
#include "xls/biff/screen_tip_record.h"
#include "xls/biff/shr_fmla_record.h"
#include "xls/biff/table_record.h"
#include "xls/biff/txo_record.h"
#include "xls/biff/v_page_break_record.h"
