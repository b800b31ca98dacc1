// Picture decoding: BMP, PNG, ICO and CUR built byte by byte here, zlib streams from
// three sources (stored blocks built here, fixed-code streams from the small compressor
// below, and streams that Python's zlib made from data rebuilt here), and damaged bytes.
#include "system/image_decode.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "system/handles.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace tarvik {
namespace {

// ---------------------------------------------------------------------------------------
// Byte building

struct Writer {
  ByteSet bytes;
  Writer& U8(unsigned v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Writer& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
  Writer& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Writer& U32Big(std::uint32_t v) { return U8(v >> 24).U8((v >> 16) & 0xFF).U8((v >> 8) & 0xFF).U8(v & 0xFF); }
  Writer& Append(const ByteSet& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Writer& Text(const char* s) {
    while (*s) U8(static_cast<std::uint8_t>(*s++));
    return *this;
  }
};

ByteSet FromHex(const char* hex) {
  ByteSet out;
  for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    char pair[3] = {hex[i], hex[i + 1], 0};
    out.push_back(static_cast<std::uint8_t>(std::strtoul(pair, nullptr, 16)));
  }
  return out;
}

std::uint32_t Adler32Of(const ByteSet& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : data) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

std::uint32_t Crc32Of(const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

// A zlib stream of stored blocks of at most `block` bytes.
ByteSet ZlibStored(const ByteSet& data, std::size_t block = 65535) {
  Writer w;
  w.U8(0x78).U8(0x01);
  std::size_t pos = 0;
  do {
    std::size_t n = std::min(block, data.size() - pos);
    bool last = pos + n == data.size();
    w.U8(last ? 1 : 0).U16(static_cast<unsigned>(n)).U16(static_cast<unsigned>(~n & 0xFFFF));
    w.bytes.insert(w.bytes.end(), data.begin() + pos, data.begin() + pos + n);
    pos += n;
  } while (pos < data.size());
  w.U32Big(Adler32Of(data));
  return w.bytes;
}

// Deflate bits, least significant first; Huffman codes go most significant bit first.
class BitWriter {
 public:
  void Bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void Code(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  ByteSet Finish() {
    if (count_) bytes_.push_back(static_cast<std::uint8_t>(acc_));
    acc_ = count_ = 0;
    return bytes_;
  }

 private:
  void Bit(unsigned b) {
    acc_ |= b << count_;
    if (++count_ == 8) {
      bytes_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ = count_ = 0;
    }
  }
  ByteSet bytes_;
  unsigned acc_ = 0;
  int count_ = 0;
};

const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                           33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void FixedSymbol(BitWriter& w, int symbol) {
  if (symbol < 144) w.Code(0x30 + symbol, 8);
  else if (symbol < 256) w.Code(0x190 + symbol - 144, 9);
  else if (symbol < 280) w.Code(symbol - 256, 7);
  else w.Code(0xC0 + symbol - 280, 8);
}

void FixedMatch(BitWriter& w, int length, int distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  FixedSymbol(w, 257 + l);
  w.Bits(length - kLengthBase[l], kLengthExtra[l]);
  int d = 29;
  while (kDistBase[d] > distance) --d;
  w.Code(d, 5);
  w.Bits(distance - kDistBase[d], kDistExtra[d]);
}

// A small deterministic compressor: one fixed-code block, greedy longest matches found by
// plain search within `window` bytes back.
ByteSet ZlibFixed(const ByteSet& data, int window = 4096) {
  BitWriter w;
  w.Bits(0x9C78, 16);  // zlib header, byte order of the stream
  w.Bits(1, 1);
  w.Bits(1, 2);
  std::size_t i = 0;
  while (i < data.size()) {
    int bestLength = 0, bestDistance = 0;
    std::size_t from = i > static_cast<std::size_t>(window) ? i - window : 0;
    for (std::size_t j = from; j < i; ++j) {
      int n = 0;
      while (n < 258 && i + n < data.size() && data[j + n] == data[i + n]) ++n;
      if (n > bestLength) {
        bestLength = n;
        bestDistance = static_cast<int>(i - j);
      }
    }
    if (bestLength >= 3) {
      FixedMatch(w, bestLength, bestDistance);
      i += bestLength;
    } else {
      FixedSymbol(w, data[i++]);
    }
  }
  FixedSymbol(w, 256);
  ByteSet out = w.Finish();
  Writer tail;
  tail.bytes = out;
  tail.U32Big(Adler32Of(data));
  return tail.bytes;
}

// Streams made by Python's zlib from TextData() and FarData() below.
const char* const kTextDynamic =
    "78da6dd6418e54310c45d139aba825c4899dd8cc5908a291406a81d48dc4f6e951f9f1ef1f7b5447b9bfdedbefbf8ff1"
    "f9f1e3ebaf97d7ef8ff1f8f6faf5fdfdf1e5e5e79f4f6f1f277b9ed6b9dee6f376fc7a5bcf9b995d8fde47cfeb31fa98"
    "713deee771ce793d9e3e465d8fd9c7dad763f5af5c0b04430c08d4423e40646de40e246b254f2859338581c9da29024e"
    "d6505180b296da1352d6547b83cadaea0c58cd216f0256b3adcee1736aab3458cdb6ca80d56cab4c58cdb6aa09abd956"
    "b56135dbaa0a56b3ad16a8a650416a0d290452cb241148ad298d30bd2591406ab95402a9159209a4d6964e20b58e5840"
    "6aa57402aa55d209ac7c4827b072934e60e5533a81952fe984df29974e60e5219dc0cab774022b3ff23460e5299dc0ca"
    "4b3a81550ce9045661d209ac624a27b08a259dc02a5c3ae147bdad16a842a820152d65035291d209a4a2a41348ed219d"
    "406a9b7402a93da51348ed259d406abb7402a91dd209ffffb67402abdd567e60b5533a81d52ee90456674827b03a269d"
    "c0ea4ce90456674927b03a2e9dc0ea847402abb3a5138e85b64a87d549e90456a7a41358e5904e6095269dc02adb6a81"
    "2a850a5229a36a402a655539a4724b27904ad955c65d25c32a2095259d40aa64592d48956ccf0da99265354055b2ac1c"
    "56e5d209ac4a9695c1aa645905acaaad226155b2ac2647684927372b54a6d5e00c1db2ad38d56dc858e75ab721eb8a7b"
    "dd86cc2b2e761b21b5708b0e19585ced36646171b77f3c6609867374e876e73857345e6565dd6c7719ef7633de65bddb"
    "cd7a97f93e6fe6bbecf779b3df65c0cf9b012f0b7edd2c78d3594a33d9f0feff86ff077f365a76";
const char* const kTextFixed =
    "78012bca2f5730b052c848cc4bc94955305048ce492c2e56704dc92ce12a024a19c2a58ccdd1e58ce072e626e872c670"
    "3943434374491384a48905baa42942d2c2145dd20c2e696464842e698e9034b54497b440485a9aa14b5a227c696c8c11"
    "0406486180194088103231c0082243441899986004922122944c2c3042c910114ca68618c16488082753538c70324404"
    "94a9254640192242cacc0823a40c114165668611548688b03237c0082b2303a4348111564688b03237c74c4e88b0b230"
    "c4082b23445859986284951122ac2c2c30c2ca081156964618616584082b4b338cb032428495a52546581921c2ca1823"
    "a88c90820a23a48c0d9072084648191b2265118c90323642ca239859cf182993608494b109522ec108296353a46c8211"
    "52c66648f90423a48ccd91c20223a48c2d90f2094650195b22e5138cb0323140ca271861656288944f30c2cac408299f"
    "6084958931523ec12ca74c90f2094658999822e5138cb0323143ca27186165628e943430c2cac402299f608495892552"
    "3ec1082b5303a47c821156a68648f90423ac4c8d90f2094658991a23e5138cb0323541ca2798853a22ac8c3182ca1429"
    "a83042ca14115286061821656a81944f3042cad412299f6084949901523ec108293343a47c821152664648f90423a4cc"
    "8c91f2094648999920e5138c90323345ca2798f59f19523ec1082b33445899986384959905523ec1082b334ba47c8211"
    "56e60648f90423accc0d91f2094658991b21e5138cb0323746ca271861656e82944f30c2cadc14299f608495b919523e"
    "c16c2c20c2cac20423accc2d90f2094658995b22e5138cb0b23040ca271861656188944f30c2ca021156c61841658114"
    "5418216581d4a832c008290ba45695094648599821e5138c90b2406a571962b6ab901a56a61821656189944f3042ca12"
    "a965658c115296486d4f338c90b2446a59196004952552cbca0423ac2c4d90f20946585922b5ac0c31c2ca12a965658a"
    "11569688b032b5c0082b4ba49695116623d412299f6069852235ad0c309ba106486d2bcca6baa10152631db3b56e6880"
    "d4bac26caf1b1a2035af305bec8606a648b905b32d6a80d4c0c26cb51b1a20b5b030dbedc0c48c9461309ba306c86d77"
    "ccc63972a061ca22b5b2b0b4dd911aef86581aef48ad77432cad77a4e6bb1196e63b52fbdd084bfb1da9016f84a5018f"
    "d48237c6d28237446e96628619521bde04b50d0f007f365a76";
const char* const kTextHuffmanOnly =
    "780105c1418a03211040d1bda7f847889d4e3ae3de831496a050285882d79ff7d63cbc124d865ae5453171276bdf61cd"
    "434c34196a95f7433171276bdf61cdc3956832d42acf4d3171276bdf61cdc33bd164a855628c141377b2f61dd63cdc89"
    "2643ad12ef1fc5c49dac7d87350f9f4493a15689bf0fc5c49dac7d87350fdf4493a156b9ae8b62e24ed6bec39a8727d1"
    "64a855aecf1fc5c49dac7d87350fbf4493a156b9febe141377b2f61dd63cfc259a0cb5cafbfda698b893b5efb0e621be"
    "124d865ae5fdbc2826ee64ed3bac798831d164a855eed7433171276bdf61cd43bc124d865ae5be6f8a893b59fb0e6b1e"
    "e23bd164a855ee5fa498b893b5efb0e621de892643adf2893f8a893b59fb0e6b1ee227d164a8553e9f0fc5c49dac7d87"
    "350ff19b6832d42a9fbf8b62e24ed6bec39a87f8249a0cb5caf7faa398b893b5efb0e621fe124d865ae5fbfd524cdcc9"
    "da7758f310ff124d865ae579bd2926ee64ed3bac79b85e892643adf2dc2f8a893b59fb0e6b1eae986832d42acff3504c"
    "dcc9da7758f3705d892643adf28b37c5c49dac7d87350fd73bd164a8557e9f483171ff07f793da29";
const char* const kTextStored =
    "780101c80037ff726f7720303a2068616e646c65203020636c61737320456469740a726f7720313a2068616e646c6520"
    "333720636c61737320456469740a726f7720323a2068616e646c6520373420636c61737320456469740a726f7720333a"
    "2068616e646c652031313120636c61737320456469740a726f7720343a2068616e646c652031343820636c6173732045"
    "6469740a726f7720353a2068616e646c652031383520636c61737320456469740a726f7720363a2068616e646c652032"
    "323220636c61737320456469740a72e1b73f1d";
const char* const kFarDynamic =
    "78daedddcb2fdb0100c07169eab990b25858958345bce660d9d21971410407b70d9b1f5d9a54835836194967d9658d04"
    "41d178068903a9f550afd4e35411ba307495502ae2119a48d8326595eeb23fc01ff0fdfc231f87583916332e2bde3e32"
    "48a385fb35f595b7126fa4b14c26364cc844493975efd32e9dc2b7e980a2f5f3e7126b6ee7e4f7c68450afdf9422c599"
    "7efdf436bf237e2550936512957609a6b32a83edf197ea0ae3feb1b6a04f7cb2f1ec4d72d9f2d9effa3f5f075dbab843"
    "45d8cf60abe963b85a9da632b7ec7c08c819f8b56a0a72ffd855cdba859b47971b9e08eddfd75af3843c75a4579a21d1"
    "5cd5d93f1f54b943db121a749dd6b0c597abc517b607115b9173e292866ee5c570c73b4ba2413d2ab7d42e8da7ca4531"
    "be2f92bb1f7a5ce17b6b2af3be66ce1ead97f6dceb5fd0bfdd6cf7189dc34dfad86c856bd75f59e37dd5a85ebb5a39cf"
    "8c3a3d0c521dede99ae57d9fe6b74a026d27074fb232f39a2c43adf6991947b9b0de12bf5014325628f5010000000000"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000080ff1c5cf177bee2"
    "ff0184c235d6";

// "row 0: handle 0 class Edit\n" ... 120 rows.
ByteSet TextData() {
  ByteSet out;
  for (int i = 0; i < 120; ++i) {
    char line[64];
    int n = std::snprintf(line, sizeof line, "row %d: handle %d class Edit\n", i, i * 37 % 1000);
    out.insert(out.end(), line, line + n);
  }
  return out;
}

// 300 pseudo-random bytes, 32000 zeros, the same 300 bytes: a match 32300 bytes back.
ByteSet FarData() {
  ByteSet head;
  std::uint32_t x = 12345;
  for (int i = 0; i < 300; ++i) {
    x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
    head.push_back(static_cast<std::uint8_t>((x >> 16) & 0xFF));
  }
  ByteSet out = head;
  out.resize(out.size() + 32000, 0);
  out.insert(out.end(), head.begin(), head.end());
  return out;
}

ByteSet Prefix(const ByteSet& b, std::size_t n) { return ByteSet(b.begin(), b.begin() + n); }

bool Inflate(const ByteSet& z, std::size_t max, ByteSet& out) { return ZlibInflate(z.data(), z.size(), max, out); }

// ---------------------------------------------------------------------------------------
// Inflate

struct InflateCase {
  const char* name;
  ByteSet stream;
  ByteSet expected;
};

std::vector<InflateCase> InflateCases() {
  ByteSet text = TextData();
  ByteSet runs;  // overlapping copies: distance 1 and 2, and the longest match
  for (int i = 0; i < 700; ++i) runs.push_back(i < 300 ? 'a' : (i < 500 ? "xy"[i % 2] : static_cast<std::uint8_t>(i)));
  return {
      {"python dynamic", FromHex(kTextDynamic), text},
      {"python fixed", FromHex(kTextFixed), text},
      {"python huffman only", FromHex(kTextHuffmanOnly), Prefix(text, 700)},
      {"python stored", FromHex(kTextStored), Prefix(text, 200)},
      {"python far match", FromHex(kFarDynamic), FarData()},
      {"own fixed", ZlibFixed(text), text},
      {"own fixed runs", ZlibFixed(runs), runs},
      {"own stored blocks", ZlibStored(text, 1000), text},
      {"own stored empty", ZlibStored(ByteSet()), ByteSet()},
      {"own fixed empty", ZlibFixed(ByteSet()), ByteSet()},
  };
}

TEST(ZlibInflateTest, GivesTheOriginalBytesOfEveryBlockKind) {
  for (const InflateCase& c : InflateCases()) {
    SCOPED_TRACE(c.name);
    ByteSet out;
    ASSERT_TRUE(Inflate(c.stream, 1 << 20, out));
    EXPECT_EQ(out, c.expected);
    // The exact size is enough; one byte less is refused.
    EXPECT_TRUE(Inflate(c.stream, c.expected.size(), out));
    if (!c.expected.empty()) {
      EXPECT_FALSE(Inflate(c.stream, c.expected.size() - 1, out));
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(ZlibInflateTest, RefusesEveryPrefixOfAStream) {
  for (const InflateCase& c : InflateCases()) {
    SCOPED_TRACE(c.name);
    for (std::size_t n = 0; n < c.stream.size(); ++n) {
      ByteSet out;
      ASSERT_FALSE(Inflate(Prefix(c.stream, n), 1 << 20, out)) << "prefix of " << n << " bytes";
    }
  }
}

ByteSet WithHeader(std::initializer_list<std::uint8_t> header, ByteSet body) {
  body[0] = header.begin()[0];
  body[1] = header.begin()[1];
  return body;
}

// Builds a raw deflate body with `write` and wraps it (Adler of `claimed`).
template <class F>
ByteSet HandMade(F write, const ByteSet& claimed = ByteSet()) {
  BitWriter w;
  w.Bits(0x9C78, 16);
  write(w);
  Writer t;
  t.bytes = w.Finish();
  t.U32Big(Adler32Of(claimed));
  return t.bytes;
}

TEST(ZlibInflateTest, RefusesDamagedStreams) {
  ByteSet text = TextData();
  ByteSet good = ZlibFixed(text);
  ByteSet badAdler = good;
  badAdler.back() ^= 1;
  ByteSet badNlen = ZlibStored(Prefix(text, 50));
  badNlen[5] ^= 0x40;

  struct Case {
    const char* name;
    ByteSet stream;
  } cases[] = {
      {"method not deflate", WithHeader({0x79, 0x9C}, good)},
      {"window above 32K", WithHeader({0x88, 0x1C}, good)},
      {"check bits wrong", WithHeader({0x78, 0x9D}, good)},
      {"preset dictionary", WithHeader({0x78, 0xBB}, good)},
      {"adler wrong", badAdler},
      {"stored length and complement differ", badNlen},
      {"block type 3", HandMade([](BitWriter& w) { w.Bits(1, 1); w.Bits(3, 2); })},
      {"distance before the start",
       HandMade([](BitWriter& w) {
         w.Bits(1, 1); w.Bits(1, 2);
         FixedSymbol(w, 'a'); FixedMatch(w, 3, 2); FixedSymbol(w, 256);
       })},
      {"length symbol 286",
       HandMade([](BitWriter& w) {
         w.Bits(1, 1); w.Bits(1, 2);
         FixedSymbol(w, 'a'); FixedSymbol(w, 286); w.Code(0, 5); FixedSymbol(w, 256);
       })},
      {"distance symbol 30",
       HandMade([](BitWriter& w) {
         w.Bits(1, 1); w.Bits(1, 2);
         FixedSymbol(w, 'a'); FixedSymbol(w, 257); w.Code(30, 5); FixedSymbol(w, 256);
       })},
      {"no final block, input ends",
       HandMade([](BitWriter& w) { w.Bits(0, 1); w.Bits(1, 2); FixedSymbol(w, 256); })},
      // Dynamic headers. The code-length code {8: 0, 16: 1}: a repeat with nothing before.
      {"repeat of no length",
       HandMade([](BitWriter& w) {
         w.Bits(1, 1); w.Bits(2, 2);
         w.Bits(0, 5); w.Bits(0, 5); w.Bits(1, 4);             // 257, 1, 5 code-length codes
         w.Bits(1, 3); w.Bits(0, 3); w.Bits(0, 3); w.Bits(0, 3); w.Bits(1, 3);  // 16 17 18 0 8
         w.Code(1, 1);
       })},
      // The code-length code {0: 0, 8: 1}: 256 literals of 8 bits and no end-of-block code.
      {"no end of block code",
       HandMade([](BitWriter& w) {
         w.Bits(1, 1); w.Bits(2, 2);
         w.Bits(0, 5); w.Bits(0, 5); w.Bits(1, 4);
         w.Bits(0, 3); w.Bits(0, 3); w.Bits(0, 3); w.Bits(1, 3); w.Bits(1, 3);
         for (int i = 0; i < 256; ++i) w.Code(1, 1);
         w.Code(0, 1);
         w.Code(1, 1);
       })},
      {"code-length code over-subscribed",
       HandMade([](BitWriter& w) {
         w.Bits(1, 1); w.Bits(2, 2);
         w.Bits(0, 5); w.Bits(0, 5); w.Bits(15, 4);
         for (int i = 0; i < 19; ++i) w.Bits(1, 3);
       })},
      {"code-length code incomplete",
       HandMade([](BitWriter& w) {
         w.Bits(1, 1); w.Bits(2, 2);
         w.Bits(0, 5); w.Bits(0, 5); w.Bits(0, 4);
         w.Bits(1, 3); w.Bits(0, 3); w.Bits(0, 3); w.Bits(0, 3);  // only symbol 16, one bit
       })},
      {"more than 286 literal codes",
       HandMade([](BitWriter& w) { w.Bits(1, 1); w.Bits(2, 2); w.Bits(30, 5); w.Bits(0, 5); w.Bits(0, 4); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteSet out;
    EXPECT_FALSE(Inflate(c.stream, 1 << 20, out));
    EXPECT_TRUE(out.empty());
  }
  ByteSet out;
  EXPECT_FALSE(ZlibInflate(nullptr, 0, 100, out));
}

TEST(ZlibInflateTest, SurvivesRandomDamage) {
  std::mt19937 random(20240611);
  for (const InflateCase& c : InflateCases()) {
    SCOPED_TRACE(c.name);
    if (c.stream.empty()) continue;
    for (int round = 0; round < 400; ++round) {
      ByteSet damaged = c.stream;
      int flips = 1 + static_cast<int>(random() % 4);
      for (int f = 0; f < flips; ++f) damaged[random() % damaged.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
      ByteSet out;
      if (Inflate(damaged, 40000, out)) {
        EXPECT_LE(out.size(), 40000u);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// BMP

std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

struct BmpPicture {
  int width = 5;
  int height = 3;
  int bitCount = 8;
  bool topDown = false;
  std::uint32_t compression = 0;
  int headerSize = 40;
  std::uint32_t masks[4] = {0, 0, 0, 0};  // r, g, b, a for bit fields
  std::vector<std::uint32_t> palette;      // 0xRRGGBB
  std::vector<std::uint32_t> values;       // index or raw pixel value, rows from the top
};

ByteSet PackedRows(int width, int height, int bitCount, bool bottomUp, const std::vector<std::uint32_t>& values) {
  std::size_t stride = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
  ByteSet bits(stride * height, 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = &bits[(bottomUp ? height - 1 - y : y) * stride];
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = values[y * width + x];
      switch (bitCount) {
        case 1: row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = static_cast<std::uint8_t>(v); break;
        case 16: row[2 * x] = v & 0xFF; row[2 * x + 1] = (v >> 8) & 0xFF; break;
        case 24: row[3 * x] = v & 0xFF; row[3 * x + 1] = (v >> 8) & 0xFF; row[3 * x + 2] = (v >> 16) & 0xFF; break;
        default:
          for (int k = 0; k < 4; ++k) row[4 * x + k] = (v >> (8 * k)) & 0xFF;
      }
    }
  }
  return bits;
}

ByteSet InfoHeader(const BmpPicture& s, int height) {
  Writer w;
  if (s.headerSize == 12) {  // the old core header: 16-bit sizes, 3-byte palette entries
    w.U32(12).U16(s.width).U16(height).U16(1).U16(s.bitCount);
    for (std::uint32_t c : s.palette) w.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF);
    return w.bytes;
  }
  w.U32(s.headerSize).U32(s.width).U32(static_cast<std::uint32_t>(height)).U16(1).U16(s.bitCount)
      .U32(s.compression).U32(0).U32(2835).U32(2835).U32(static_cast<std::uint32_t>(s.palette.size())).U32(0);
  if (s.headerSize >= 52) for (int i = 0; i < 3; ++i) w.U32(s.masks[i]);
  if (s.headerSize >= 56) w.U32(s.masks[3]);
  while (w.bytes.size() < static_cast<std::size_t>(s.headerSize)) w.U8(0);
  if (s.headerSize == 40 && s.compression == 3) for (int i = 0; i < 3; ++i) w.U32(s.masks[i]);
  for (std::uint32_t c : s.palette) w.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF).U8(0);
  return w.bytes;
}

ByteSet MakeBmp(const BmpPicture& s) {
  ByteSet info = InfoHeader(s, s.topDown ? -s.height : s.height);
  ByteSet bits = PackedRows(s.width, s.height, s.bitCount, !s.topDown, s.values);
  Writer w;
  w.Text("BM").U32(static_cast<std::uint32_t>(14 + info.size() + bits.size())).U32(0)
      .U32(static_cast<std::uint32_t>(14 + info.size()));
  w.Append(info).Append(bits);
  return w.bytes;
}

std::vector<std::uint32_t> Pattern(int width, int height, std::uint32_t modulo, std::uint32_t mul = 1) {
  std::vector<std::uint32_t> v;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) v.push_back(((x * 3 + y * 7 + x * y) % modulo) * mul);
  return v;
}

struct BmpCase {
  const char* name;
  BmpPicture bmp;
  std::vector<std::uint32_t> expected;  // ARGB
};

std::vector<BmpCase> BmpCases() {
  std::vector<BmpCase> cases;
  const std::uint32_t palette16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                       0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                       0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (bool topDown : {false, true}) {
    for (int bits : {1, 4, 8}) {
      BmpCase c;
      c.name = bits == 1 ? "1 bit" : bits == 4 ? "4 bits" : "8 bits";
      c.bmp.bitCount = bits;
      c.bmp.topDown = topDown;
      c.bmp.width = bits == 1 ? 37 : 5;  // rows longer than one 32-bit unit
      std::uint32_t entries = bits == 1 ? 2 : bits == 4 ? 16 : 200;
      for (std::uint32_t i = 0; i < entries; ++i) c.bmp.palette.push_back(bits == 4 ? palette16[i] : (i * 0x010305u) & 0xFFFFFF);
      c.bmp.values = Pattern(c.bmp.width, c.bmp.height, entries);
      for (std::uint32_t v : c.bmp.values) c.expected.push_back(Opaque(c.bmp.palette[v]));
      cases.push_back(c);
    }
    {
      BmpCase c;
      c.name = "24 bits";
      c.bmp.bitCount = 24;
      c.bmp.topDown = topDown;
      c.bmp.values = Pattern(5, 3, 0xFFFFFF, 0x1F2D3B);
      for (std::uint32_t& v : c.bmp.values) v &= 0xFFFFFF;
      for (std::uint32_t v : c.bmp.values) c.expected.push_back(Opaque(v));
      cases.push_back(c);
    }
    {
      BmpCase c;
      c.name = "32 bits with alpha";
      c.bmp.bitCount = 32;
      c.bmp.topDown = topDown;
      c.bmp.values = Pattern(5, 3, 0xFFFFFFFF, 0x11335577);
      c.expected = c.bmp.values;
      cases.push_back(c);
    }
    {
      BmpCase c;
      c.name = "32 bits, alpha all zero: opaque";
      c.bmp.bitCount = 32;
      c.bmp.topDown = topDown;
      c.bmp.values = Pattern(5, 3, 0xFFFFFF, 0x0A0B0C);
      for (std::uint32_t& v : c.bmp.values) v &= 0xFFFFFF;
      for (std::uint32_t v : c.bmp.values) c.expected.push_back(Opaque(v));
      cases.push_back(c);
    }
    {
      BmpCase c;
      c.name = "32 bits, bit fields after a 40-byte header, red in the low byte";
      c.bmp.bitCount = 32;
      c.bmp.topDown = topDown;
      c.bmp.compression = 3;
      c.bmp.masks[0] = 0x000000FF; c.bmp.masks[1] = 0x0000FF00; c.bmp.masks[2] = 0x00FF0000;
      c.bmp.values = Pattern(5, 3, 0xFFFFFF, 0x030201);
      for (std::uint32_t& v : c.bmp.values) v &= 0xFFFFFF;
      for (std::uint32_t v : c.bmp.values)
        c.expected.push_back(Opaque(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF)));
      cases.push_back(c);
    }
    {
      BmpCase c;
      c.name = "32 bits, bit fields in a V4 header with an alpha mask";
      c.bmp.bitCount = 32;
      c.bmp.topDown = topDown;
      c.bmp.compression = 3;
      c.bmp.headerSize = 108;
      c.bmp.masks[0] = 0x00FF0000; c.bmp.masks[1] = 0x0000FF00; c.bmp.masks[2] = 0x000000FF; c.bmp.masks[3] = 0xFF000000;
      c.bmp.values = Pattern(5, 3, 0xFFFFFFFF, 0x01030507);
      c.expected = c.bmp.values;
      cases.push_back(c);
    }
    {
      BmpCase c;
      c.name = "16 bits, 5-6-5 bit fields";
      c.bmp.bitCount = 16;
      c.bmp.topDown = topDown;
      c.bmp.compression = 3;
      c.bmp.masks[0] = 0xF800; c.bmp.masks[1] = 0x07E0; c.bmp.masks[2] = 0x001F;
      c.bmp.values = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410, 0x0821, 0x1234, 0xFFE0, 0x001F,
                       0x7BEF, 0xF81F, 0x07FF, 0x4208, 0x0001};
      for (std::uint32_t v : c.bmp.values) {
        std::uint32_t r = ((v >> 11) * 255 + 15) / 31, g = (((v >> 5) & 63) * 255 + 31) / 63, b = ((v & 31) * 255 + 15) / 31;
        c.expected.push_back(Opaque((r << 16) | (g << 8) | b));
      }
      cases.push_back(c);
    }
  }
  {
    BmpCase c;
    c.name = "8 bits, core header";
    c.bmp.headerSize = 12;
    for (std::uint32_t i = 0; i < 256; ++i) c.bmp.palette.push_back((i * 0x070503u) & 0xFFFFFF);
    c.bmp.values = Pattern(5, 3, 256);
    for (std::uint32_t v : c.bmp.values) c.expected.push_back(Opaque(c.bmp.palette[v]));
    cases.push_back(c);
  }
  {
    BmpCase c;
    c.name = "16 bits, 5-5-5 without bit fields";
    c.bmp.bitCount = 16;
    c.bmp.values = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x0000, 0x4210, 0x0421, 0x1234, 0xFFFF, 0x8000,
                     0x3DEF, 0x7C1F, 0x03FF, 0x2108, 0x0001};
    for (std::uint32_t v : c.bmp.values) {
      std::uint32_t r = (((v >> 10) & 31) * 255 + 15) / 31, g = (((v >> 5) & 31) * 255 + 15) / 31, b = ((v & 31) * 255 + 15) / 31;
      c.expected.push_back(Opaque((r << 16) | (g << 8) | b));
    }
    cases.push_back(c);
  }
  return cases;
}

TEST(BmpDecodeTest, DecodesEveryDepthAndRowOrder) {
  for (const BmpCase& c : BmpCases()) {
    SCOPED_TRACE(std::string(c.name) + (c.bmp.topDown ? ", top-down" : ", bottom-up"));
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(MakeBmp(c.bmp), 0, 0, image));
    EXPECT_EQ(image.width, c.bmp.width);
    EXPECT_EQ(image.height, c.bmp.height);
    EXPECT_EQ(image.pixels, c.expected);
  }
}

TEST(BmpDecodeTest, IndexBeyondThePaletteIsBlack) {
  BmpPicture s;
  s.bitCount = 8;
  s.width = 2;
  s.height = 1;
  s.palette = {0x112233, 0x445566};
  s.values = {1, 7};
  DecodedImage image;
  ASSERT_TRUE(DecodeImage(MakeBmp(s), 0, 0, image));
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xFF445566u, 0xFF000000u}));

  // A table that does not say its length and stops where the pixels start: the entries
  // before the pixels count.
  ByteSet shortTable = MakeBmp(s);
  shortTable[46] = 0;  // colours used: 0, that is 256
  ASSERT_TRUE(DecodeImage(shortTable, 0, 0, image));
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xFF445566u, 0xFF000000u}));
}

TEST(BmpDecodeTest, RefusesBadHeaders) {
  BmpPicture base;
  base.bitCount = 24;
  base.values = Pattern(5, 3, 0xFFFFFF);
  const ByteSet good = MakeBmp(base);
  auto patched = [&](std::size_t offset, std::uint32_t value, int size) {
    ByteSet b = good;
    for (int i = 0; i < size; ++i) b[offset + i] = (value >> (8 * i)) & 0xFF;
    return b;
  };
  BmpPicture wide = base;
  wide.width = 16385;
  wide.height = 1;
  wide.values.assign(16385, 0);
  BmpPicture bitfields24 = base;
  bitfields24.compression = 3;
  struct Case {
    const char* name;
    ByteSet bytes;
  } cases[] = {
      {"not BM", patched(0, 'X', 1)},
      {"pixels start past the end", patched(10, static_cast<std::uint32_t>(good.size() + 1), 4)},
      {"pixels start inside the header", patched(10, 20, 4)},
      {"header size 41", patched(14, 41, 4)},
      {"header larger than the file", patched(14, 4000, 4)},
      {"width 0", patched(18, 0, 4)},
      {"negative width", patched(18, 0xFFFFFFFB, 4)},
      {"height 0", patched(22, 0, 4)},
      {"height of the most negative value", patched(22, 0x80000000u, 4)},
      {"two planes", patched(26, 2, 2)},
      {"2 bits per pixel", patched(28, 2, 2)},
      {"run-length compression", patched(30, 1, 4)},
      {"bit fields at 24 bits", MakeBmp(bitfields24)},
      {"rows missing", patched(22, 4, 4)},
      {"wider than the limit", MakeBmp(wide)},
      {"rows of a wider picture missing", patched(18, 16384, 4)},
      {"empty", ByteSet()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage image;
    image.width = 77;
    EXPECT_FALSE(DecodeImage(c.bytes, 0, 0, image));
    EXPECT_EQ(image.width, 77) << "a failed decode leaves the output alone";
  }
  // 16384 x 16384 passes the side limit but not the pixel count: refused before any
  // allocation, whatever bytes follow.
  ByteSet huge = patched(18, 16384, 4);
  for (int i = 0; i < 4; ++i) huge[22 + i] = (16384u >> (8 * i)) & 0xFF;
  DecodedImage image;
  EXPECT_FALSE(DecodeImage(huge, 0, 0, image));
}

// ---------------------------------------------------------------------------------------
// PNG

int Channels(int colourType) {
  switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

struct PngPicture {
  int width = 0, height = 0, colourType = 0, depth = 8;
  bool interlaced = false;
  std::vector<std::uint16_t> samples;  // channels per pixel, rows from the top
  ByteSet palette;                     // r, g, b triples
  ByteSet transparency;                // the tRNS chunk's body, empty for none
  int filter = -1;                     // -1: filters 0 to 4 in turn, row after row
  enum { Stored, Fixed } zlib = Stored;
  std::size_t idatSplit = 0;           // bytes per IDAT chunk; 0: one chunk
};

std::uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

ByteSet PngChunk(const char* type, const ByteSet& data) {
  Writer w;
  w.U32Big(static_cast<std::uint32_t>(data.size())).Text(type).Append(data);
  w.U32Big(Crc32Of(w.bytes.data() + 4, data.size() + 4));
  return w.bytes;
}

ByteSet PngScanlines(const PngPicture& s) {
  struct P { int x0, y0, dx, dy; };
  const P adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const P whole[1] = {{0, 0, 1, 1}};
  const int n = Channels(s.colourType);
  const int bitsPerPixel = n * s.depth;
  const std::size_t bpp = std::max(1, bitsPerPixel / 8);
  ByteSet raw;
  int rowCounter = 0;
  for (int p = 0; p < (s.interlaced ? 7 : 1); ++p) {
    const P& pass = s.interlaced ? adam7[p] : whole[0];
    int w = s.width > pass.x0 ? (s.width - pass.x0 + pass.dx - 1) / pass.dx : 0;
    int h = s.height > pass.y0 ? (s.height - pass.y0 + pass.dy - 1) / pass.dy : 0;
    if (w == 0 || h == 0) continue;
    std::size_t rowBytes = (static_cast<std::size_t>(w) * bitsPerPixel + 7) / 8;
    ByteSet previous(rowBytes, 0);
    for (int y = 0; y < h; ++y) {
      ByteSet row(rowBytes, 0);
      int sy = pass.y0 + y * pass.dy;
      std::size_t bit = 0;
      for (int x = 0; x < w; ++x) {
        int sx = pass.x0 + x * pass.dx;
        for (int c = 0; c < n; ++c) {
          std::uint32_t v = s.samples[(static_cast<std::size_t>(sy) * s.width + sx) * n + c];
          if (s.depth == 16) {
            row[bit / 8] = static_cast<std::uint8_t>(v >> 8);
            row[bit / 8 + 1] = static_cast<std::uint8_t>(v);
          } else {
            row[bit / 8] |= static_cast<std::uint8_t>(v << (8 - s.depth - bit % 8));
          }
          bit += s.depth;
        }
      }
      int filter = s.filter >= 0 ? s.filter : rowCounter % 5;
      ++rowCounter;
      raw.push_back(static_cast<std::uint8_t>(filter));
      for (std::size_t i = 0; i < rowBytes; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0, up = previous[i], upLeft = i >= bpp ? previous[i - bpp] : 0;
        int predicted = filter == 0 ? 0 : filter == 1 ? left : filter == 2 ? up : filter == 3 ? (left + up) / 2 : Paeth(left, up, upLeft);
        raw.push_back(static_cast<std::uint8_t>(row[i] - predicted));
      }
      previous = row;
    }
  }
  return raw;
}

ByteSet MakePng(const PngPicture& s) {
  Writer ihdr;
  ihdr.U32Big(s.width).U32Big(s.height).U8(s.depth).U8(s.colourType).U8(0).U8(0).U8(s.interlaced ? 1 : 0);
  ByteSet raw = PngScanlines(s);
  ByteSet z = s.zlib == PngPicture::Fixed ? ZlibFixed(raw) : ZlibStored(raw, 500);
  Writer w;
  w.U8(0x89).Text("PNG").U8(0x0D).U8(0x0A).U8(0x1A).U8(0x0A);
  w.Append(PngChunk("IHDR", ihdr.bytes));
  w.Append(PngChunk("tEXt", ByteSet{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'}));
  if (!s.palette.empty()) w.Append(PngChunk("PLTE", s.palette));
  if (!s.transparency.empty()) w.Append(PngChunk("tRNS", s.transparency));
  std::size_t split = s.idatSplit ? s.idatSplit : z.size();
  for (std::size_t pos = 0; pos < z.size(); pos += split)
    w.Append(PngChunk("IDAT", ByteSet(z.begin() + pos, z.begin() + std::min(z.size(), pos + split))));
  w.Append(PngChunk("IEND", ByteSet()));
  return w.bytes;
}

// A picture with every sample different from its neighbours, within the depth.
PngPicture PatternPng(int colourType, int depth, int width = 13, int height = 11) {
  PngPicture s;
  s.width = width;
  s.height = height;
  s.colourType = colourType;
  s.depth = depth;
  const int n = Channels(colourType);
  const std::uint32_t limit = colourType == 3 ? std::min(1u << depth, 200u) : 1u << depth;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < n; ++c)
        s.samples.push_back(static_cast<std::uint16_t>((x * 4099u + y * 7919u + c * 1237u + x * y * 31u) % limit));
  if (colourType == 3) {
    for (std::uint32_t i = 0; i < limit; ++i) {
      s.palette.push_back(static_cast<std::uint8_t>(i * 3));
      s.palette.push_back(static_cast<std::uint8_t>(255 - i));
      s.palette.push_back(static_cast<std::uint8_t>(i * 7));
    }
  }
  return s;
}

std::uint32_t To8(std::uint32_t v, int depth) {
  return depth == 16 ? v >> 8 : v * 255 / ((1u << depth) - 1);
}

// What the picture should look like, straight from the samples.
std::vector<std::uint32_t> ExpectedPixels(const PngPicture& s) {
  std::vector<std::uint32_t> out;
  const int n = Channels(s.colourType);
  for (std::size_t i = 0; i < static_cast<std::size_t>(s.width) * s.height; ++i) {
    const std::uint16_t* v = &s.samples[i * n];
    std::uint32_t a = 255, r, g, b;
    switch (s.colourType) {
      case 0:
        r = g = b = To8(v[0], s.depth);
        if (s.transparency.size() == 2 && v[0] == ((s.transparency[0] << 8) | s.transparency[1])) a = 0;
        break;
      case 2:
        r = To8(v[0], s.depth); g = To8(v[1], s.depth); b = To8(v[2], s.depth);
        if (s.transparency.size() == 6 && v[0] == ((s.transparency[0] << 8) | s.transparency[1]) &&
            v[1] == ((s.transparency[2] << 8) | s.transparency[3]) && v[2] == ((s.transparency[4] << 8) | s.transparency[5]))
          a = 0;
        break;
      case 3:
        r = s.palette[v[0] * 3]; g = s.palette[v[0] * 3 + 1]; b = s.palette[v[0] * 3 + 2];
        if (v[0] < s.transparency.size()) a = s.transparency[v[0]];
        break;
      case 4:
        r = g = b = To8(v[0], s.depth);
        a = To8(v[1], s.depth);
        break;
      default:
        r = To8(v[0], s.depth); g = To8(v[1], s.depth); b = To8(v[2], s.depth); a = To8(v[3], s.depth);
    }
    out.push_back((a << 24) | (r << 16) | (g << 8) | b);
  }
  return out;
}

struct PngFormat {
  int colourType, depth;
};
const PngFormat kPngFormats[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2},
                                 {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

TEST(PngDecodeTest, DecodesEveryColourTypeAndDepth) {
  for (const PngFormat& f : kPngFormats) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE("colour type " + std::to_string(f.colourType) + ", depth " + std::to_string(f.depth) +
                   (interlaced ? ", interlaced" : ""));
      PngPicture s = PatternPng(f.colourType, f.depth);
      s.interlaced = interlaced;
      DecodedImage image;
      ASSERT_TRUE(DecodeImage(MakePng(s), 0, 0, image));
      EXPECT_EQ(image.width, s.width);
      EXPECT_EQ(image.height, s.height);
      EXPECT_EQ(image.pixels, ExpectedPixels(s));
    }
  }
}

TEST(PngDecodeTest, KnownSampleValues) {
  struct Case {
    const char* name;
    int colourType, depth;
    std::vector<std::uint16_t> samples;
    std::uint32_t expected;
  } cases[] = {
      {"grey 1 bit", 0, 1, {1}, 0xFFFFFFFFu},
      {"grey 2 bits", 0, 2, {2}, 0xFFAAAAAAu},
      {"grey 4 bits", 0, 4, {3}, 0xFF333333u},
      {"grey 16 bits takes the high byte", 0, 16, {0x12FF}, 0xFF121212u},
      {"RGB 16 bits", 2, 16, {0xFF00, 0x8080, 0x0001}, 0xFFFF8000u},
      {"grey and alpha", 4, 8, {0x40, 0x80}, 0x80404040u},
      {"RGBA", 6, 8, {1, 2, 3, 4}, 0x04010203u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngPicture s;
    s.width = s.height = 1;
    s.colourType = c.colourType;
    s.depth = c.depth;
    s.samples = c.samples;
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(MakePng(s), 0, 0, image));
    ASSERT_EQ(image.pixels.size(), 1u);
    EXPECT_EQ(image.pixels[0], c.expected);
  }
}

TEST(PngDecodeTest, EachFilterAndEachStreamKindGiveTheSamePicture) {
  for (const PngFormat& f : {PngFormat{6, 8}, PngFormat{2, 16}, PngFormat{0, 2}, PngFormat{3, 4}}) {
    PngPicture base = PatternPng(f.colourType, f.depth, 17, 9);
    for (int filter = -1; filter <= 4; ++filter) {
      for (auto zlib : {PngPicture::Stored, PngPicture::Fixed}) {
        SCOPED_TRACE("colour type " + std::to_string(f.colourType) + ", filter " + std::to_string(filter) +
                     (zlib == PngPicture::Fixed ? ", fixed codes" : ", stored"));
        PngPicture s = base;
        s.filter = filter;
        s.zlib = zlib;
        s.idatSplit = 7;  // the stream may be cut across any number of chunks
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(MakePng(s), 0, 0, image));
        EXPECT_EQ(image.pixels, ExpectedPixels(base));
      }
    }
  }
}

TEST(PngDecodeTest, InterlacedSmallerThanOnePassBlock) {
  // Pictures narrower or shorter than 8 leave some passes empty: no rows, no filter bytes.
  for (int w : {1, 2, 3, 5, 8, 9}) {
    for (int h : {1, 2, 4, 7}) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
      PngPicture s = PatternPng(6, 8, w, h);
      s.interlaced = true;
      DecodedImage image;
      ASSERT_TRUE(DecodeImage(MakePng(s), 0, 0, image));
      EXPECT_EQ(image.pixels, ExpectedPixels(s));
    }
  }
}

TEST(PngDecodeTest, TransparencyChunk) {
  {
    SCOPED_TRACE("palette alphas, shorter than the palette");
    PngPicture s = PatternPng(3, 8, 6, 5);
    s.transparency = {0, 64, 128};
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(MakePng(s), 0, 0, image));
    EXPECT_EQ(image.pixels, ExpectedPixels(s));
  }
  {
    SCOPED_TRACE("grey key at 4 bits");
    PngPicture s = PatternPng(0, 4, 6, 5);
    s.transparency = {0, static_cast<std::uint8_t>(s.samples[7])};
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(MakePng(s), 0, 0, image));
    EXPECT_EQ(image.pixels, ExpectedPixels(s));
    EXPECT_EQ(image.pixels[7] >> 24, 0u);
  }
  {
    SCOPED_TRACE("RGB key at 16 bits compares all 16 bits");
    PngPicture s;
    s.width = 2;
    s.height = 1;
    s.colourType = 2;
    s.depth = 16;
    s.samples = {0x1234, 0x5678, 0x9ABC, 0x1234, 0x5678, 0x9ABD};
    s.transparency = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(MakePng(s), 0, 0, image));
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x0012569Au, 0xFF12569Au}));
  }
}

TEST(PngDecodeTest, RefusesBadFiles) {
  PngPicture base = PatternPng(2, 8, 4, 3);
  const ByteSet good = MakePng(base);
  // IHDR data starts at byte 16; its CRC at 29.
  auto withHeader = [&](std::size_t offset, std::uint8_t value) {
    ByteSet b = good;
    b[offset] = value;
    std::uint32_t crc = Crc32Of(&b[12], 17);
    for (int i = 0; i < 4; ++i) b[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return b;
  };
  ByteSet badCrc = good;
  badCrc[20] ^= 1;
  PngPicture noPalette = PatternPng(3, 4, 4, 3);
  noPalette.palette.clear();
  PngPicture longTrns = PatternPng(3, 2, 4, 3);
  longTrns.transparency = ByteSet(5, 0);
  PngPicture paletteTooLarge = PatternPng(3, 1, 4, 3);
  for (int i = 0; i < 9; ++i) paletteTooLarge.palette.push_back(0);
  PngPicture badKey = PatternPng(0, 8, 4, 3);
  badKey.transparency = {0, 0, 0};
  PngPicture badFilter = base;
  badFilter.filter = 5;
  PngPicture huge = base;
  huge.width = 16385;
  huge.height = 1;
  huge.samples.assign(16385 * 3, 0);
  ByteSet unknownCritical = good;
  {
    ByteSet chunk = PngChunk("ZZZZ", ByteSet{1, 2});
    unknownCritical.insert(unknownCritical.begin() + 33, chunk.begin(), chunk.end());
  }
  ByteSet noIend = good;
  noIend.resize(good.size() - 12);
  ByteSet extraData = good;  // raw data one byte longer than the picture needs
  {
    PngPicture taller = base;
    taller.height = 4;
    taller.samples.resize(4 * 4 * 3, 0);
    ByteSet t = MakePng(taller);
    extraData = t;
    // claim height 3 again
    extraData[23] = 3;
    std::uint32_t crc = Crc32Of(&extraData[12], 17);
    for (int i = 0; i < 4; ++i) extraData[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  }
  struct Case {
    const char* name;
    ByteSet bytes;
  } cases[] = {
      {"chunk CRC wrong", badCrc},
      {"width 0", withHeader(19, 0)},  // width 4 -> 0
      {"depth 3", withHeader(24, 3)},
      {"RGB at 4 bits", withHeader(24, 4)},
      {"colour type 5", withHeader(25, 5)},
      {"compression method 1", withHeader(26, 1)},
      {"filter method 1", withHeader(27, 1)},
      {"interlace method 2", withHeader(28, 2)},
      {"palette picture without palette", MakePng(noPalette)},
      {"more alphas than palette entries", MakePng(longTrns)},
      {"palette larger than the depth allows", MakePng(paletteTooLarge)},
      {"grey key of 3 bytes", MakePng(badKey)},
      {"filter type 5", MakePng(badFilter)},
      {"wider than the limit", MakePng(huge)},
      {"unknown critical chunk", unknownCritical},
      {"no IEND", noIend},
      {"more data than rows", extraData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage image;
    EXPECT_FALSE(DecodeImage(c.bytes, 0, 0, image));
  }
  DecodedImage image;
  EXPECT_TRUE(DecodeImage(good, 0, 0, image)) << "the unpatched file is good";
}

// ---------------------------------------------------------------------------------------
// ICO and CUR

// An icon image in bitmap form: colour bitmap then AND mask (1 = transparent), rows from
// the top in `values` and `transparent`.
ByteSet IconDib(int width, int height, int bitCount, const std::vector<std::uint32_t>& palette,
                const std::vector<std::uint32_t>& values, const std::vector<bool>& transparent, bool withMask = true) {
  BmpPicture s;
  s.width = width;
  s.bitCount = bitCount;
  s.palette = palette;
  Writer w;
  w.Append(InfoHeader(s, height * 2));
  w.Append(PackedRows(width, height, bitCount, true, values));
  if (withMask) {
    std::vector<std::uint32_t> mask;
    for (bool t : transparent) mask.push_back(t ? 1 : 0);
    w.Append(PackedRows(width, height, 1, true, mask));
  }
  return w.bytes;
}

struct IconEntry {
  int width, height;  // as the directory says
  ByteSet data;
  int field1 = 1, field2 = 32;  // planes and bit count, or the hot spot of a cursor
};

ByteSet IconFile(const std::vector<IconEntry>& entries, int type = 1) {
  Writer w;
  w.U16(0).U16(type).U16(static_cast<unsigned>(entries.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const IconEntry& e : entries) {
    w.U8(e.width % 256).U8(e.height % 256).U8(0).U8(0).U16(e.field1).U16(e.field2)
        .U32(static_cast<std::uint32_t>(e.data.size())).U32(offset);
    offset += static_cast<std::uint32_t>(e.data.size());
  }
  for (const IconEntry& e : entries) w.Append(e.data);
  return w.bytes;
}

std::vector<bool> MaskPattern(int width, int height) {
  std::vector<bool> m;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) m.push_back((x + 2 * y) % 3 == 0);
  return m;
}

TEST(IconDecodeTest, BitmapImagesOfEveryDepthUseTheirMask) {
  const int w = 35, h = 6;  // mask rows longer than one 32-bit unit
  std::vector<bool> mask = MaskPattern(w, h);
  for (int bits : {1, 4, 8, 24}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    std::vector<std::uint32_t> palette;
    std::uint32_t entries = bits <= 8 ? (1u << bits) : 0;
    for (std::uint32_t i = 0; i < entries; ++i) palette.push_back((i * 0x3F1D07u) & 0xFFFFFF);
    std::vector<std::uint32_t> values = Pattern(w, h, bits <= 8 ? entries : 0xFFFFFF, bits <= 8 ? 1 : 0x010203);
    ByteSet file = IconFile({{w, h, IconDib(w, h, bits, palette, values, mask), 1, bits}});
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(file, 0, 0, image));
    ASSERT_EQ(image.width, w);
    ASSERT_EQ(image.height, h);
    for (int i = 0; i < w * h; ++i) {
      std::uint32_t colour = bits <= 8 ? palette[values[i]] : values[i] & 0xFFFFFF;
      ASSERT_EQ(image.pixels[i], mask[i] ? 0u : Opaque(colour)) << "pixel " << i;
    }
  }
}

TEST(IconDecodeTest, ThirtyTwoBitImagesUseTheirAlpha) {
  const int w = 4, h = 3;
  std::vector<bool> allMasked(w * h, true);
  std::vector<std::uint32_t> values = Pattern(w, h, 0xFFFFFFFF, 0x10203041);
  {
    SCOPED_TRACE("alpha wins over the mask");
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(IconFile({{w, h, IconDib(w, h, 32, {}, values, allMasked)}}), 0, 0, image));
    EXPECT_EQ(image.pixels, values);
  }
  {
    SCOPED_TRACE("without a mask");
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(IconFile({{w, h, IconDib(w, h, 32, {}, values, allMasked, false)}}), 0, 0, image));
    EXPECT_EQ(image.pixels, values);
  }
  {
    SCOPED_TRACE("alpha all zero: the mask decides");
    std::vector<std::uint32_t> rgb = values;
    for (std::uint32_t& v : rgb) v &= 0xFFFFFF;
    std::vector<bool> mask = MaskPattern(w, h);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(IconFile({{w, h, IconDib(w, h, 32, {}, rgb, mask)}}), 0, 0, image));
    for (int i = 0; i < w * h; ++i) EXPECT_EQ(image.pixels[i], mask[i] ? 0u : Opaque(rgb[i]));
  }
}

TEST(IconDecodeTest, PngImagesInsideAnIcon) {
  PngPicture s = PatternPng(6, 8, 20, 20);
  DecodedImage image;
  ASSERT_TRUE(DecodeImage(IconFile({{20, 20, MakePng(s)}}), 0, 0, image));
  EXPECT_EQ(image.pixels, ExpectedPixels(s));
}

TEST(IconDecodeTest, ChoosesTheLargestImageThatFits) {
  // Every image has its own size, so the decoded size tells which one was taken. The 256
  // image is a PNG and is listed as 0 x 0, as the format writes it.
  auto dib = [](int size) {
    return IconDib(size, size, 32, {}, std::vector<std::uint32_t>(size * size, 0xFF000000u | size),
                   std::vector<bool>(size * size, false));
  };
  PngPicture big = PatternPng(6, 8, 256, 256);
  ByteSet file = IconFile({{32, 32, dib(32)}, {16, 16, dib(16)}, {256, 256, MakePng(big)}, {48, 48, dib(48)},
                           {24, 24, dib(24)}});
  struct Case {
    int fitWidth, fitHeight, expected;
  } cases[] = {{0, 0, 256},   {32, 32, 32},   {40, 40, 32}, {47, 100, 32}, {48, 48, 48},
               {1000, 1000, 256}, {255, 256, 48}, {8, 8, 16},   {16, 15, 16},  {24, 24, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fitWidth) + " x " + std::to_string(c.fitHeight));
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(file, c.fitWidth, c.fitHeight, image));
    EXPECT_EQ(image.width, c.expected);
    EXPECT_EQ(image.height, c.expected);
  }
}

TEST(IconDecodeTest, SameSizePrefersMoreColours) {
  const int size = 8;
  std::vector<std::uint32_t> palette = {0x0000FF, 0x00FF00};
  std::vector<bool> opaque(size * size, false);
  ByteSet low = IconDib(size, size, 1, palette, std::vector<std::uint32_t>(size * size, 1), opaque);
  ByteSet high = IconDib(size, size, 32, {}, std::vector<std::uint32_t>(size * size, 0xFFFF0000u), opaque);
  DecodedImage image;
  ASSERT_TRUE(DecodeImage(IconFile({{size, size, low, 1, 1}, {size, size, high, 1, 32}}), 0, 0, image));
  EXPECT_EQ(image.pixels[0], 0xFFFF0000u);
}

TEST(IconDecodeTest, CursorFiles) {
  const int size = 32;
  std::vector<std::uint32_t> palette(256, 0);
  palette[1] = 0x6CC8FF;
  std::vector<std::uint32_t> values(size * size, 0);
  std::vector<bool> mask(size * size, true);
  values[16 * size + 16] = 1;
  mask[16 * size + 16] = false;
  ByteSet file = IconFile({{size, size, IconDib(size, size, 8, palette, values, mask), 16, 16}}, 2);
  DecodedImage image;
  ASSERT_TRUE(DecodeImage(file, 0, 0, image));
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.pixels[16 * size + 16], 0xFF6CC8FFu);
  EXPECT_EQ(image.pixels[0], 0u);
}

TEST(IconDecodeTest, RefusesBadFiles) {
  const int size = 8;
  std::vector<bool> mask(size * size, false);
  std::vector<std::uint32_t> palette(16, 0x123456);
  ByteSet image4 = IconDib(size, size, 4, palette, std::vector<std::uint32_t>(size * size, 3), mask);
  ByteSet good = IconFile({{size, size, image4, 1, 4}});
  auto patched = [&](std::size_t offset, std::uint32_t value, int bytes) {
    ByteSet b = good;
    for (int i = 0; i < bytes; ++i) b[offset + i] = (value >> (8 * i)) & 0xFF;
    return b;
  };
  const std::size_t header = 22;  // where the image starts
  struct Case {
    const char* name;
    ByteSet bytes;
  } cases[] = {
      {"reserved word not 0", patched(0, 1, 2)},
      {"type 3", patched(2, 3, 2)},
      {"no images", patched(4, 0, 2)},
      {"more entries than the file holds", patched(4, 40, 2)},
      {"image past the end", patched(18, static_cast<std::uint32_t>(good.size()), 4)},
      {"image longer than the file", patched(14, static_cast<std::uint32_t>(good.size()), 4)},
      {"image size wraps around", patched(14, 0xFFFFFFF0u, 4)},
      {"header smaller than a bitmap header", patched(header, 12, 4)},
      {"negative height", patched(header + 8, static_cast<std::uint32_t>(-2 * size), 4)},
      {"height 1: no room for the mask", patched(header + 8, 1, 4)},
      {"mask cut off", IconFile({{size, size, ByteSet(image4.begin(), image4.end() - 4), 1, 4}})},
      {"image of 3 bytes", IconFile({{size, size, ByteSet{1, 2, 3}}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedImage image;
    EXPECT_FALSE(DecodeImage(c.bytes, 0, 0, image));
  }
  DecodedImage image;
  EXPECT_TRUE(DecodeImage(good, 0, 0, image)) << "the unpatched file is good";
  EXPECT_FALSE(DecodeImage(ByteSet{'G', 'I', 'F', '8', '9', 'a'}, 0, 0, image)) << "formats not understood";
}

// ---------------------------------------------------------------------------------------
// Damaged bytes of every kind

struct Sample {
  std::string name;
  ByteSet bytes;
  bool strict;  // every shorter prefix must be refused
};

std::vector<Sample> Samples() {
  std::vector<Sample> out;
  for (const BmpCase& c : BmpCases()) out.push_back({std::string("BMP ") + c.name, MakeBmp(c.bmp), true});
  for (const PngFormat& f : kPngFormats) {
    PngPicture s = PatternPng(f.colourType, f.depth, 9, 6);
    s.interlaced = f.depth % 2 == 0;
    s.zlib = f.colourType % 2 ? PngPicture::Fixed : PngPicture::Stored;
    out.push_back({"PNG " + std::to_string(f.colourType) + "/" + std::to_string(f.depth), MakePng(s), true});
  }
  std::vector<bool> mask = MaskPattern(9, 7);
  std::vector<std::uint32_t> palette(16, 0x445566);
  PngPicture small = PatternPng(6, 8, 10, 10);
  out.push_back({"ICO of two images",
                 IconFile({{9, 7, IconDib(9, 7, 4, palette, Pattern(9, 7, 16), mask), 1, 4},
                           {10, 10, MakePng(small)}}),
                 false});
  out.push_back({"ICO 32 bits", IconFile({{9, 7, IconDib(9, 7, 32, {}, Pattern(9, 7, 0xFFFFFFFF, 77), mask)}}), true});
  out.push_back({"CUR 8 bits",
                 IconFile({{9, 7, IconDib(9, 7, 8, std::vector<std::uint32_t>(256, 1), Pattern(9, 7, 256), mask), 4, 4}}, 2),
                 true});
  return out;
}

TEST(DecodeRobustnessTest, EveryPrefixIsRefusedOrDecodedWhole) {
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    DecodedImage whole;
    ASSERT_TRUE(DecodeImage(s.bytes, 0, 0, whole));
    for (std::size_t n = 0; n < s.bytes.size(); ++n) {
      DecodedImage image;
      bool ok = DecodeImage(Prefix(s.bytes, n), 0, 0, image);
      if (s.strict) {
        ASSERT_FALSE(ok) << "prefix of " << n << " bytes";
      }
      if (ok) {
        ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
      }
    }
  }
}

TEST(DecodeRobustnessTest, RandomByteChangesNeverCrash) {
  std::mt19937 random(77);
  for (const Sample& s : Samples()) {
    SCOPED_TRACE(s.name);
    for (int round = 0; round < 300; ++round) {
      ByteSet damaged = s.bytes;
      int changes = 1 + static_cast<int>(random() % 6);
      for (int i = 0; i < changes; ++i) damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
      DecodedImage image;
      if (DecodeImage(damaged, 0, 0, image)) {
        ASSERT_GT(image.width, 0);
        ASSERT_GT(image.height, 0);
        ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
      }
    }
  }
}

// The bytes of filtered rows that a PNG header asks for (formats not allowed count too).
std::size_t RawSize(const ByteSet& ihdr) {
  std::size_t width = (ihdr[0] << 24) | (ihdr[1] << 16) | (ihdr[2] << 8) | ihdr[3];
  std::size_t height = (ihdr[4] << 24) | (ihdr[5] << 16) | (ihdr[6] << 8) | ihdr[7];
  std::size_t bitsPerPixel = std::size_t{ihdr[8]} * Channels(ihdr[9]);
  if (!ihdr[12]) return height * (1 + (width * bitsPerPixel + 7) / 8);
  const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::size_t total = 0;
  for (const auto& p : passes) {
    std::size_t w = width > std::size_t(p[0]) ? (width - p[0] + p[2] - 1) / p[2] : 0;
    std::size_t h = height > std::size_t(p[1]) ? (height - p[1] + p[3] - 1) / p[3] : 0;
    if (w && h) total += h * (1 + (w * bitsPerPixel + 7) / 8);
  }
  return total;
}

// The checksums keep random changes away from the PNG's inner steps; here the header
// fields and the filtered rows themselves are random, in well-formed chunks.
TEST(DecodeRobustnessTest, RandomPngHeadersAndRowsNeverCrash) {
  std::mt19937 random(4242);
  const int types[] = {0, 2, 3, 4, 6, 1, 5};
  const int depths[] = {1, 2, 4, 8, 16, 3};
  for (int round = 0; round < 1500; ++round) {
    Writer ihdr;
    std::uint32_t width = 1 + random() % 40, height = 1 + random() % 40;
    ihdr.U32Big(width).U32Big(height).U8(depths[random() % 6]).U8(types[random() % 7]).U8(0).U8(0).U8(random() % 2);
    ByteSet raw(random() % 4 ? RawSize(ihdr.bytes) : random() % 8000);
    for (std::uint8_t& b : raw) b = static_cast<std::uint8_t>(random() % 7 == 0 ? random() % 6 : random());
    Writer w;
    w.U8(0x89).Text("PNG").U8(0x0D).U8(0x0A).U8(0x1A).U8(0x0A).Append(PngChunk("IHDR", ihdr.bytes));
    ByteSet palette(3 * (1 + random() % 256));
    for (std::uint8_t& b : palette) b = static_cast<std::uint8_t>(random());
    if (random() % 4) w.Append(PngChunk("PLTE", palette));
    if (random() % 2) w.Append(PngChunk("tRNS", ByteSet(random() % 10, 0x55)));
    w.Append(PngChunk("IDAT", ZlibStored(raw))).Append(PngChunk("IEND", ByteSet()));
    DecodedImage image;
    if (DecodeImage(w.bytes, 0, 0, image)) {
      ASSERT_EQ(image.width, static_cast<int>(width));
      ASSERT_EQ(image.pixels.size(), std::size_t{width} * height);
    }
  }
}

#ifdef _WIN32
// Windows' own reading of the same BMP bytes: their colours must agree with ours.
TEST(BmpDecodeTest, AgreesWithWindows) {
  for (const BmpCase& c : BmpCases()) {
    SCOPED_TRACE(std::string(c.name) + (c.bmp.topDown ? ", top-down" : ", bottom-up"));
    ByteSet file = MakeBmp(c.bmp);
    DecodedImage image;
    ASSERT_TRUE(DecodeImage(file, 0, 0, image));

    BITMAPINFO target = {};
    target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    target.bmiHeader.biWidth = image.width;
    target.bmiHeader.biHeight = -image.height;
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    GdiObject<HBITMAP> dib(CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(dib.get());
    MemoryDc dc(nullptr);
    SelectGuard select(dc.get(), dib.get());
    std::uint32_t bitsOffset = file[10] | (file[11] << 8) | (file[12] << 16) | (file[13] << 24);
    ASSERT_EQ(SetDIBitsToDevice(dc.get(), 0, 0, image.width, image.height, 0, 0, 0, image.height,
                                &file[bitsOffset], reinterpret_cast<const BITMAPINFO*>(&file[14]), DIB_RGB_COLORS),
              image.height);
    GdiFlush();
    const std::uint32_t* windows = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
      ASSERT_EQ(windows[i] & 0xFFFFFF, image.pixels[i] & 0xFFFFFF) << "pixel " << i;
  }
}
#endif

}  // namespace
}  // namespace tarvik
