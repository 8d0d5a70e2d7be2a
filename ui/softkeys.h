// The soft-key bar: the labels of the function keys F1 to F10 on a
// window's last row.
#pragma once
