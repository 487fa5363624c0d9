#pragma once

// The small editor widgets, one header each.
#include "QuorbitEditor/Controls/BlackTitleView.h"
#include "QuorbitEditor/Controls/HUDViews.h"
#include "QuorbitEditor/Controls/HoverMatrix.h"
#include "QuorbitEditor/Controls/HyperlinkButton.h"
#include "QuorbitEditor/Controls/KRVHoverButton.h"
#include "QuorbitEditor/Controls/ReturnResponderTextField.h"
#include "QuorbitEditor/Controls/SelectableButtonCell.h"
#include "QuorbitEditor/Controls/StrokedTextView.h"
