// Input fields: the field editor with templates, character sets,
// validators, group mode and scrolling.
#pragma once
