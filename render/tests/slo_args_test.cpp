// The argument interface: parameter records, defaults and the code texts.
#include <gtest/gtest.h>

#include <cstring>

#include "render/tests/render_fixture.h"
#include "render/tests/shader_text.h"
#include "render/slo.h"
#include "render/slo_env.h"

namespace {

// Parameters 0-12, then the constants and a variable their ops use.
std::string params_shader() {
  // init_op counts ops from 1, and an op's two numbers are how many args it has and where they
  // start. For where, op 4 is "_pointtransform 5 8": args 8 to 12 hold symbols 3, 19, 15, 16 and
  // 17, that is the target, s_world and c1 to c3, which gives (1, 2, 3) in "world". Adding a
  // symbol or an arg in the middle moves these numbers for what comes after it.
  return shader_text(
      "params", 13, {"object", "rgb", "hello", "world"}, {"0.5", "1", "2", "3", "7.25"},
      {
          {"Name", 6, 5, 0, 0, 3, 1, 1},      // 0 string, "_assign"
          {"from", 2, 5, 0, 0, 3, 1, 2},      // 1 point, "_point" with one operand
          {"tint", 3, 5, 1, 0, 3, 1, 3},      // 2 color, "_color" with four
          {"where", 2, 5, 1, 0, 3, 1, 4},     // 3 point, "_pointtransform"
          {"Kd", 4, 5, 0, 0, 3, 1, 5},        // 4 scalar
          {"noop", 4, 5, 0, 0, 3, 1, 6},      // 5 op not a default op
          {"varop", 4, 5, 0, 0, 3, 1, 7},     // 6 operand not a constant
          {"zero6", 4, 5, 0, 0, 3, 0, 5},     // 7 sixth number 0
          {"badop", 4, 5, 0, 0, 3, 1, 99},    // 8 op past the ops
          {"badspace", 3, 5, 50, 0, 3, 0, 0}, // 9 space past the strings
          {"badarg", 4, 5, 0, 0, 3, 1, 8},    // 10 operand past the arguments
          {"badsym", 4, 5, 0, 0, 3, 1, 9},    // 11 argument past the symbols
          {"badval", 4, 5, 0, 0, 3, 1, 10},   // 12 constant past the constants
          {"s_hello", 6, 2, 0, 2, 3, 0, 0},   // 13
          {"c_half", 4, 2, 0, 0, 3, 0, 0},    // 14
          {"c1", 4, 2, 0, 1, 3, 0, 0},        // 15
          {"c2", 4, 2, 0, 2, 3, 0, 0},        // 16
          {"c3", 4, 2, 0, 3, 3, 0, 0},        // 17
          {"c_kd", 4, 2, 0, 4, 3, 0, 0},      // 18
          {"s_world", 6, 2, 0, 3, 3, 0, 0},   // 19
          {"tmpv", 4, 3, 0, 0, 2, 0, 0},      // 20
          {"c_bad", 4, 2, 0, 99, 3, 0, 0},    // 21
          {"spare", 4, 5, 0, 0, 2, 1, 11},    // 22 "_assign" whose value operand is past its own
      },
      {0, 13, 1, 14, 2, 15, 16, 17, 3, 19, 15, 16, 17, 4, 18, 5, 14, 6, 20, 11, 999, 12, 21, 22, 18},
      {"_assign 2 0", "_point 2 2", "_color 4 4", "_pointtransform 5 8", "_assign 2 13", "_add 2 15",
       "_assign 2 17", "_assign 2 500", "_assign 2 19", "_assign 2 21", "_assign 1 23"});
}

// Starts a test with params loaded as the current shader. The Slo_ questions are answered for that
// one shader, so a test that loads another changes what later calls return.
class ArgsWorld : public RenderWorld {
 protected:
  void SetUp() override {
    RenderWorld::SetUp();
    write_file("params.slo", params_shader());
    write_file("other.slo", shader_text("other", 14, {}, {}, {}, {}, {}));
    // Asserted, since a failure here keeps the test body from running and using a null record.
    ASSERT_EQ(Slo_LoadShader("params"), 0);
  }

  static std::vector<float> floats(const SloParamInfo* p) {
    // default_value has no type of its own. Three floats are there for points and colors, not for
    // scalars or strings, and the pointer is null without a default, so callers assert has_default
    // first.
    const float* v = static_cast<const float*>(p->default_value);
    return {v[0], v[1], v[2]};
  }
};

}  // namespace

TEST_F(ArgsWorld, ShaderQuestions) {
  EXPECT_STREQ(Slo_ShaderName(), "params");
  EXPECT_EQ(Slo_ShaderType(), SLO_TYPE_SURFACE);
  // Symbols 0 to 12 plus spare. The constants and tmpv lie between them in the file and are not
  // counted.
  EXPECT_EQ(Slo_ParamCount(), 14);
  // Indexes start at 1: the fifth parameter is Kd, symbol 4 of the file. 15 is one past the last
  // and gives null.
  const SloParamInfo* p = Slo_ParamByIndex(5);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "Kd");
  EXPECT_EQ(p->type, SLO_TYPE_SCALAR);
  EXPECT_EQ(p->storage, SLO_STOR_PARAMETER);
  EXPECT_EQ(p->detail, SLO_DETAIL_UNIFORM);
  EXPECT_STREQ(p->space, "");
  EXPECT_EQ(Slo_ParamByIndex(15), nullptr);
  EXPECT_STREQ(Slo_ParamByName("tint")->name, "tint");
  EXPECT_EQ(Slo_ParamByName("c_half"), nullptr);
  EXPECT_EQ(Slo_ParamByName("spare")->detail, SLO_DETAIL_VARYING);
}

TEST_F(ArgsWorld, Defaults) {
  const SloParamInfo* p = Slo_ParamByName("Name");
  ASSERT_TRUE(p->has_default);
  EXPECT_STREQ(static_cast<const char*>(p->default_value), "hello");

  p = Slo_ParamByName("from");
  ASSERT_TRUE(p->has_default);
  // One operand fills all three components: "_point 2 2" has just c_half, 0.5.
  EXPECT_EQ(floats(p), (std::vector<float>{0.5f, 0.5f, 0.5f}));
  EXPECT_STREQ(p->space, "object");

  p = Slo_ParamByName("tint");
  ASSERT_TRUE(p->has_default);
  EXPECT_EQ(floats(p), (std::vector<float>{1, 2, 3}));
  EXPECT_STREQ(p->space, "rgb");

  p = Slo_ParamByName("where");
  ASSERT_TRUE(p->has_default);
  EXPECT_EQ(floats(p), (std::vector<float>{1, 2, 3}));
  // The space named by the transform op wins over the symbol's own, which is "rgb".
  EXPECT_STREQ(p->space, "world");

  p = Slo_ParamByName("Kd");
  ASSERT_TRUE(p->has_default);
  EXPECT_FLOAT_EQ(*static_cast<const float*>(p->default_value), 7.25f);
}

TEST_F(ArgsWorld, NoDefaultForBadOrForeignOperands) {
  // The names break the way from has_default through op, arg and symbol to the constant at
  // different points. The op of spare claims a single arg, so the constant after it in the list is
  // not its own. The parameter itself must still be found.
  for (const char* name : {"noop", "varop", "zero6", "badop", "badspace", "badarg", "badsym", "badval", "spare"}) {
    const SloParamInfo* p = Slo_ParamByName(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_FALSE(p->has_default) << name;
    EXPECT_EQ(p->default_value, nullptr) << name;
  }
  EXPECT_STREQ(Slo_ParamByName("badspace")->space, "unknown space");
}

TEST_F(ArgsWorld, LoadingKeepsOrReplacesTheCurrentShader) {
  const char* first = Slo_ShaderName();
  EXPECT_EQ(Slo_LoadShader("params"), 0);
  // Compares addresses, not text: loading the current shader again keeps the loaded copy.
  EXPECT_EQ(Slo_ShaderName(), first);  // the same copy
  EXPECT_EQ(Slo_LoadShader("other"), 0);
  EXPECT_STREQ(Slo_ShaderName(), "other");
  EXPECT_EQ(Slo_ShaderType(), SLO_TYPE_LIGHT);
  EXPECT_EQ(Slo_ParamCount(), 0);
  EXPECT_EQ(Slo_LoadShader("missing"), -1);
  // A failed load leaves no current shader, not the previous one.
  EXPECT_EQ(Slo_ShaderName(), nullptr);
  EXPECT_EQ(Slo_ShaderType(), 0);
  EXPECT_EQ(Slo_ParamByIndex(1), nullptr);
  EXPECT_EQ(Slo_LoadShader("params"), 0);
  Slo_ReleaseShader();
  EXPECT_EQ(Slo_ShaderName(), nullptr);
}

TEST_F(ArgsWorld, SearchPathSetAfterTheConfiguration) {
  write_file("sub/deep.slo", shader_text("deep", 16, {}, {}, {}, {}, {}));
  write_file("rendermn.ini", "/shaderpath nothing\n");
  // Drops the state left by SetUp, so that the path comes from the new rendermn.ini and '&' below
  // stands for "nothing".
  slo_reset_for_tests();
  Slo_SetSearchPath("&;sub");
  EXPECT_EQ(*shader_search_path().current, "nothing;sub");
  EXPECT_EQ(Slo_LoadShader("deep"), 0);
  EXPECT_EQ(Slo_ShaderType(), SLO_TYPE_VOLUME);
  EXPECT_EQ(Slo_LoadShader("params"), -1);  // "." is no longer searched
}

TEST(SloTexts, Tables) {
  const char* types[] = {"unknown type", "point", "color", "scalar", "string", "surface", "light",
                         "displacement", "volume", "transformation", "imager", "unknown type"};
  // Runs from 0 to one past the last known code, since a wrong bound would show at the ends.
  for (int i = 0; i <= 11; ++i) EXPECT_STREQ(Slo_TypeText(i), types[i]) << i;
  EXPECT_STREQ(Slo_TypeText(-1), "unknown type");
  const char* storages[] = {"unknown storage", "constant", "variable", "temporary", "parameter",
                            "graphics state", "unknown storage"};
  for (int i = 0; i <= 6; ++i) EXPECT_STREQ(Slo_StorageText(i), storages[i]) << i;
  EXPECT_STREQ(Slo_DetailText(0), "unknown detail");
  EXPECT_STREQ(Slo_DetailText(1), "varying");
  EXPECT_STREQ(Slo_DetailText(2), "uniform");
  EXPECT_STREQ(Slo_DetailText(3), "unknown detail");
  EXPECT_STREQ(Slo_NoPathText(), "no path available");
}
