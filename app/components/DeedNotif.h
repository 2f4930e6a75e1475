// The new-deed banner: the "deedsHeader" picture; a tap on it asks for the deeds list.
#pragma once

#include "components/BaseComponent.h"

class DeedNotif : public BaseComponent {
public:
    static constexpr double HEIGHT = 10;
    DeedNotif();
    void create() override;
};
