#pragma once

class QAbstractItemView;

// A list without rows holds nothing to reach: Tab passes it by until it has rows again. Follows
// the view's model as it is now.
void MakeTabStopOnlyWithRows(QAbstractItemView& view);
