// The window kit's public header: include this one.
#pragma once

#include "duikit/KitConfig.h"
#include "duikit/UIString.h"
#include "duikit/UIDefine.h"
#include "duikit/UIDelegate.h"
#include "duikit/UIControl.h"
#include "duikit/UIContainer.h"
#include "duikit/UILabel.h"
#include "duikit/UIManager.h"
#include "duikit/UIBuilder.h"
#include "duikit/UIWindow.h"
#include "duikit/WindowImplBase.h"
#include "duikit/UIMenu.h"
