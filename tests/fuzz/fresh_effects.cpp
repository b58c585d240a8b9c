// Puts every effect back as it was constructed: destroyed and built again in place.
#include "tests/fuzz/fresh_effects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "demosys/effect.h"
#include "effects/creeper_effect.h"
#include "effects/font_effect.h"
#include "effects/greetings_effect.h"
#include "effects/hair_effect.h"
#include "effects/image_effect.h"
#include "effects/isosurface_effect.h"
#include "effects/layer_filter.h"
#include "effects/metaball_field.h"
#include "effects/pirulas_effect.h"
#include "effects/post_filter.h"
#include "effects/scroll_effect.h"
#include "effects/text_effect.h"
#include "effects/tunnel_effect.h"
#include "scene/scene_effect.h"

namespace zep::fuzz {

namespace {

// The effect is of kind T: destroy it and build a new one in its place. Construction
// links the new object at the head of the effect list; RenewEffects mends the links.
template <typename T>
bool RenewAs(Effect* effect) {
    if (typeid(*effect) != typeid(T)) return false;
    T* old = static_cast<T*>(effect);
    const char* name = old->name;
    old->~T();
    if constexpr (std::is_constructible_v<T, const char*>) {
        new (old) T(name);
    } else {
        new (old) T();
    }
    return true;
}

bool Renew(Effect* e) {
    return RenewAs<ImageEffect>(e) || RenewAs<ScrollEffect>(e) || RenewAs<FontEffect>(e) || RenewAs<TextEffect>(e) ||
           RenewAs<SceneEffect>(e) || RenewAs<PostFilter>(e) || RenewAs<LayerFilter>(e) ||
           RenewAs<IsosurfaceEffect>(e) || RenewAs<TunnelEffect>(e) || RenewAs<CreeperEffect>(e) ||
           RenewAs<GreetingsEffect>(e) || RenewAs<PirulasEffect>(e) || RenewAs<HairEffect>(e);
}

}  // namespace

void RenewEffects() {
    ActiveClear();
    std::vector<Effect*> list;
    for (Effect* e = EffectListHead(); e; e = e->next) list.push_back(e);
    for (Effect* e : list) e->Shut();
    // Tail first: the head is built last, so the list head ends where it was.
    for (size_t i = list.size(); i-- > 0;) {
        if (!Renew(list[i])) {
            std::fprintf(stderr, "fuzz: effect %s is of a kind RenewEffects does not know\n", list[i]->name);
            std::abort();
        }
    }
    for (size_t i = 0; i < list.size(); ++i) list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
    if (EffectListHead() != (list.empty() ? nullptr : list.front())) std::abort();

    Fade() = FadeState{};
    blurFresh = 1;
    std::memset(static_cast<void*>(&Metaballs()), 0, sizeof(MetaballField));
    std::srand(1);
}

}  // namespace zep::fuzz
