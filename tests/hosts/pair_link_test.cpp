#include <gtest/gtest.h>

#include "hosts/pair_link.h"

namespace {

using corvex::remote::pair::parse_code;
using corvex::remote::pair::parse_pairing_text;

// Gives a text that parses the fixed value "(accepted)", so a wrongly accepted row shows up as an
// ordinary string mismatch.
std::string refusal(std::string_view text) {
  auto r = parse_pairing_text(text);
  return r ? std::string("(accepted)") : r.error().message;
}

TEST(PairingText, Refusals) {
  struct Case {
    const char* text;
    const char* sentence;
  } cases[] = {
      {"corvex://pair?", "This pairing link needs a newer corvex desktop"},
      {"corvex://pair", "This link has no pairing details"},
      {"corvex://?v=1", "Not a pairing link"},
      {"corvex://other?v=1", "Not a pairing link"},
      {"Corvex://pair?v=1", "Not a corvex:// link"},
      {"corvex:pair?v=1", "Not a corvex:// link"},
      {"CORVEX://PAIR?V=1&CODE=ABCDEFGHJK&URL=HTTP://A", "Not a pairing link"},
      {"corvex://pair?v=2&code=ABCDEFGHJK&url=http://a", "This pairing link needs a newer corvex desktop"},
      {"corvex://pair?v=01&code=ABCDEFGHJK&url=http://a", "This pairing link needs a newer corvex desktop"},
      {"corvex://pair?v=1&url=http://a", "This link has no pairing code"},
      {"corvex://pair?v=1&code=ABCDEFGHJK", "This link names no way to reach the host"},
      {"corvex://pair?v=1&code=ABCDEFGHJK&key=k", "This link names no way to reach the host"},
      {"corvex://pair?v=1&code=ABCDEFGHJK&url=http://a&url=ftp://b", "ftp://b is not an http:// or https:// address"},
      {"corvex://pair?v=1&code=ABCDEFGHJK&url=http://a&junk=%zz", "A broken %-escape in the link"},
      {"corvex://pair?v=1&code=ABCDEFGHJK&url=http://a&x=%4", "A broken %-escape in the link"},
      {"corvex://pair?v=1&name=%ff&code=ABCDEFGHJK&url=http://a", "The link is not UTF-8"},
      {"corvex://pair?v=1&code=ABCDEFGHJU&url=http://a", "A pairing code is ten letters and digits, like ABCDE-FGHJK"},
      {"   ", "Paste a corvex:// link, or a host URL followed by its code"},
      {"http://a:4780", "Add the pairing code after the URL, like http://192.168.1.20:4780 ABCDE-FGHJK"},
      {"ftp://a ABCDE-FGHJK", "ftp://a is not an http:// or https:// address"},
      {"ftp://a ABCD", "A pairing code is ten letters and digits, like ABCDE-FGHJK"},
      {"http://://x ABCDE-FGHJK", "http://://x is not an http:// or https:// address"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.text), c.sentence) << c.text;
}

TEST(PairingText, Links) {
  auto r = parse_pairing_text(
      "  CORVEX://pair/?v=1&url=http://A:4780/&url=b.lan&code=abcde%2Dfghjk&name=My+box&key=K%3D%3D&relay=wss://r/"
      "&server=s1&code=22222-33333&extra&note=a#b  ");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->urls, (std::vector<std::string>{"http://A:4780", "http://b.lan"}));
  EXPECT_EQ(r->code, "2222233333");
  EXPECT_EQ(r->name, "My box");
  EXPECT_EQ(r->key, "K==");
  EXPECT_EQ(r->relay, "wss://r");
  EXPECT_EQ(r->server, "s1");

  auto relay_only = parse_pairing_text("corvex://pair?v=1&code=ABCDEFGHJK&key=k&relay=wss://r");
  ASSERT_TRUE(relay_only);
  EXPECT_TRUE(relay_only->urls.empty());
  EXPECT_FALSE(relay_only->server);

  // A # does not end the link; it stays part of the value.
  auto hash = parse_pairing_text("corvex://pair?v=1&code=ABCDEFGHJK&url=http://a&name=x#y");
  ASSERT_TRUE(hash);
  EXPECT_EQ(hash->name, "x#y");
}

TEST(PairingText, AddressAndCode) {
  // The first space ends the address, so the code may hold a space of its own.
  auto r = parse_pairing_text("My-Box.local:4780/ abcde fghjk");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->urls, std::vector<std::string>{"http://My-Box.local:4780"});
  EXPECT_EQ(r->code, "ABCDEFGHJK");
  EXPECT_FALSE(r->server || r->key || r->relay || r->name);
}

TEST(PairingCode, Normalising) {
  struct Case {
    const char* text;
    const char* code;  // "" when refused
  } cases[] = {
      {"abcde-fghjk", "ABCDEFGHJK"}, {"ABCDE FGHJK", "ABCDEFGHJK"}, {"\tABCDE\u3000FGHJK\n", "ABCDEFGHJK"},
      {"OOOOO-IIIIL", "0000011111"}, {"ABCDE-FGHJU", ""},           {"ABCDEFGHJ", ""},
      {"ABCDEFGHJKM", ""},           {"ABCDE_FGHJK", ""},           {"ABCDEFGHJ\u00e9", ""},
  };
  for (const auto& c : cases) {
    auto r = parse_code(c.text);
    EXPECT_EQ(r ? *r : std::string(), c.code) << c.text;
  }
}

}  // namespace
