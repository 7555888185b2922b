#pragma once
// Object_IDs and the small lookups every other part of the program uses. They
// work on the shared recordsets and move their current record.

#include <QString>
#include <QStringList>
#include <QVariant>

#include "app/globals.h"

// A value for a criteria text, each single quote doubled: "Object_ID ='" +
// CriteriaValue(id) + "'" matches exactly id, whatever it holds.
QString CriteriaValue(const QString& value);

// A new Object_ID of kind "M", "R" or "F" for today that no item has yet. No
// handler of its own; fails when all 999 numbers of the day are taken. Empty
// when ExistCheck failed: that failure is reported already, once, and the
// caller makes nothing.
QString CreateObject_ID(const QString& kind);
// The Object_ID a new item is stored under, for the one its window showed:
// that one while no item has it, otherwise (another instance stored an item
// under it since the window opened) the next free one of its kind today.
// Inside the registration's transaction, so that nobody takes it before the
// commit; no handler of its own.
QString ClaimObjectID(const QString& shown);
// The same for the day YYMMDD: the first free number of that day.
QString CreateObject_IDOn(const QString& kind, const QString& yymmdd);
// Today as YYMMDD.
QString GetYYMMDD();
// True when no item of the Object_ID's kind has it.
bool ExistCheck(const QString& id);
// The kind's title name ("LORIVEX 定義データ管理部") or short name ("定義").
QString GetDivName(const QString& id, bool title);
// The item's Name, "不明" when no item has the Object_ID.
QString GetDataName(const QString& id);
// GetDataName of every Object_ID, in order, in one pass per table instead of
// a look-up each: for lists. The shared recordsets keep their current
// record. A failure is reported once, under "GetDataName", and leaves the
// names not found yet empty, as GetDataName gives after a failure.
QStringList GetDataNames(const QStringList& ids);
// The category's Name, "不明" when there is none. No handler of its own.
QVariant GetCategoryName(const QString& id);
// "Object_ID ='id'", the quotes of id doubled.
QString ObjectIdCriteria(const QString& id);
// The shared recordset of the Object_ID's kind ("M", "R", "F"); none for any
// other kind letter.
RecordsetPtr DataTableOf(const QString& id);
// The recordset GetDataName looks an Object_ID up in: any kind letter but F
// and R among the definitions.
RecordsetPtr NamingTable(const QString& id);
// True when an item of the Object_ID's kind holds it: a dropped text names
// an item only then.
bool IsStoredItem(const QString& id);
// The rows of rs that satisfy the criteria; nullptr after a failure.
RecordsetPtr GetFilterResult(const RecordsetPtr& rs, const QString& criteria);
// The part of text after the last delimiter; empty (with a message) when the
// delimiter does not occur.
QString ExtractString(const QString& text, const QString& delimiter);
