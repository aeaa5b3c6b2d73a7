#pragma once
// The four item families: the garage tiles that show a lock and select an owned
// variant, the tab buttons between their panels, and what the selection does to
// the car (accessory variants, the gun, the body height).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// What a family's tiles read and write in the global record.
struct Item_Family {
    int32_t* selection;
    std::vector<int32_t*> owned;  // variant N's flag is owned[N - 1]
};
const Item_Family& item_family_a();
const Item_Family& item_family_b();
const Item_Family& item_family_c();
const Item_Family& item_family_d();

// One tile of a family's panel; its object is named after its variant number.
class Item_Tile : public Behaviour {
public:
    int32_t item = 1;
    // Left empty, the tile's child "Lock", so a panel built from copies needs no paths.
    ObjectRef locker;

    void on_create() override;
    void on_start() override;
    void on_frame() override;
    void Button_Press();

protected:
    virtual const Item_Family& family() const = 0;
    virtual void before_lock_display() {}
    // Says how the locked variant behind `owned_flag` is won.
    void hint_unlock(const int32_t* owned_flag);
    virtual void after_press() {}
    template <class T>
    static void describe_tile(Describe<T>& d) {
        d.field("item", static_cast<int32_t T::*>(&Item_Tile::item))
            .field("locker", static_cast<ObjectRef T::*>(&Item_Tile::locker))
            .operation("Button_Press", static_cast<void (T::*)()>(&Item_Tile::Button_Press));
    }
};

// A line over the garage for a moment, after a tap on a locked item, saying how it is won
// ("WIN LEVEL 4 TO UNLOCK IT"): the lock alone told a player nothing of where items come from.
class Item_Hint : public Behaviour {
public:
    static void describe(Describe<Item_Hint>& d);

    float lifetime = 2.5f;
    // Left empty: the child "Text". The hint's own picture is the backing, sized to the words.
    ObjectRef label;

    void on_create() override;
    void on_start() override;
    void say(const std::string& words);

private:
    Routine Fade();
};

class Item_A : public Item_Tile {
public:
    static void describe(Describe<Item_A>& d) { describe_tile(d); }

protected:
    const Item_Family& family() const override { return item_family_a(); }
};

class Item_B : public Item_Tile {
public:
    static void describe(Describe<Item_B>& d);
    ObjectRef weapon_controller;

protected:
    const Item_Family& family() const override { return item_family_b(); }
    void before_lock_display() override;
    void after_press() override;
};

class Item_C : public Item_Tile {
public:
    static void describe(Describe<Item_C>& d) { describe_tile(d); }

protected:
    const Item_Family& family() const override { return item_family_c(); }
};

class Item_D : public Item_Tile {
public:
    static void describe(Describe<Item_D>& d) { describe_tile(d); }

protected:
    const Item_Family& family() const override { return item_family_d(); }
};

class Item_A_Update : public Behaviour {
public:
    static void describe(Describe<Item_A_Update>& d);
    ObjectRef item_a_01, item_a_02, item_a_03, item_a_04, item_a_05, item_a_06, item_a_07, item_a_08,
        item_a_09, item_a_10, item_a_11, item_a_12, item_a_13, item_a_14, item_a_15, item_a_16, item_a_17,
        item_a_18, item_a_19, item_a_20;
    // Variants left empty are the children named like the field ("item_a_01" …).
    void on_create() override;
    void on_frame() override;
};

// Family B is shown by the gun holder itself; this marks where it sits.
class Item_B_Update : public Behaviour {
public:
    static void describe(Describe<Item_B_Update>&) {}
};

class Item_C_Update : public Behaviour {
public:
    static void describe(Describe<Item_C_Update>& d);
    ObjectRef item_c_01, item_c_02, item_c_03, item_c_04, item_c_05, item_c_06, item_c_07, item_c_08,
        item_c_09, item_c_10;
    void on_create() override;
    void on_frame() override;
};

class Item_D_Update : public Behaviour {
public:
    static void describe(Describe<Item_D_Update>&) {}
    void on_frame() override;
};

class Button_Item_A : public Behaviour {
public:
    static void describe(Describe<Button_Item_A>& d);
    // Panels left empty are the tab's siblings "Panel_A" … "Panel_D".
    ObjectRef item_a, item_b, item_c, item_d;
    void on_create() override;
    void Button_Press();
};

// Carries the item displays along with whichever car is named "Player". The cars
// are replaced whole (a garage arrow, a level's start), so the displays ride
// beside the car's body rather than inside the car, where they would go with it.
class Item_Mount : public Behaviour {
public:
    static void describe(Describe<Item_Mount>&) {}
    void on_start() override { follow(); }
    void on_late_frame() override { follow(); }

private:
    void follow();
    ObjectRef car_, body_;
};

}  // namespace pursuit::game
