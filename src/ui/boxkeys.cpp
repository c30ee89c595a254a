#include "ui/boxkeys.h"

#include <QVariant>
#include <QWidget>

namespace {

// Marks a box the kit's keys act behind.
constexpr const char *KIT_KEYS_PROPERTY = "tavroLeavesKeysToKit";

} // namespace

void leaveKeysToKit(QWidget *box) { box->setProperty(KIT_KEYS_PROPERTY, true); }

bool leavesKeysToKit(const QWidget *box) { return box->property(KIT_KEYS_PROPERTY).toBool(); }
