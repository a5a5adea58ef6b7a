// What the text buttons share about their drawer chains.
#pragma once

#include "Platform_Lib/Graphics/TextButton.h"

// Registers each state's background, border and text chain the button holds
// with its drawer manager.
void DGRegisterButtonDrawers(DGAbstractTextButton* button);
