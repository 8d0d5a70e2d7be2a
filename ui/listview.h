// The multi-line input area and the scrolling list view.
#pragma once
